// Audio playback as game code sees it: audio sources on objects, clips by name, and the global
// listener volume. A backend (the SDL mixer, or the headless recorder) does the playing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

// A clip is a named sound the content defines; backends turn the name into samples.
struct AudioClip {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const AudioClip&) const = default;
  static void Describe(Fields<AudioClip>& f) { f.Field("name", &AudioClip::name); }
};

class AudioBackend;

// One channel of sound on an object.
class AudioSource : public Behaviour {
  BV_BEHAVIOUR(AudioSource)
 public:
  static void Describe(Fields<AudioSource>& f);

  AudioClip clip;
  float volume = 1;  // 0..1
  float pitch = 1;   // playback rate; 2 = an octave up
  bool mute = false;
  bool loop = false;
  bool playOnAwake = false;

  void Play();
  void Stop();
  void Pause();
  bool isPlaying() const;
  // Plays a clip once over whatever this source is playing.
  void PlayOneShot(const AudioClip& c, float volumeScale = 1);

  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Dump(DumpWriter& out) const override;

  // Backend bookkeeping.
  int voice = -1;
  bool playing = false;
};

// What a backend must do; it reads every AudioSource's fields each frame.
class AudioBackend : public EngineSystem {
 public:
  virtual void Play(AudioSource& s) = 0;
  virtual void Stop(AudioSource& s) = 0;
  virtual bool IsPlaying(const AudioSource& s) const = 0;
  virtual void PlayOneShot(AudioSource& s, const AudioClip& c, float volumeScale) = 0;
  // The global listener volume (0..1).
  virtual void SetListenerVolume(float v) { listenerVolume_ = v; }
  float listenerVolume() const { return listenerVolume_; }
  // Clips the backend knows by name.
  virtual bool HasClip(const std::string& name) const = 0;

 protected:
  float listenerVolume_ = 1;
};

// The global listener volume of the running engine (what the pause menu's slider sets).
struct AudioListener {
  static float volume();
  static void SetVolume(float v);
};

// Records what it is told, for tests and headless runs: every source's clip, volume, pitch, mute
// and playing state, and the log of plays.
class HeadlessAudio : public AudioBackend {
 public:
  struct PlayRecord {
    std::string object;
    std::string clip;
    float volume;
    float pitch;
    bool mute;
    bool oneShot;
  };
  void Play(AudioSource& s) override;
  void Stop(AudioSource& s) override;
  bool IsPlaying(const AudioSource& s) const override;
  void PlayOneShot(AudioSource& s, const AudioClip& c, float volumeScale) override;
  bool HasClip(const std::string&) const override { return true; }
  const std::vector<PlayRecord>& plays() const { return plays_; }
  void ClearPlays() { plays_.clear(); }

 private:
  std::vector<PlayRecord> plays_;
};

// The engine's audio backend; installs a HeadlessAudio when none was installed.
AudioBackend& AudioOf(Engine& e);

}  // namespace bv
