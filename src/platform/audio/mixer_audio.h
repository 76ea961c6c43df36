// The audio backend that plays through the mixer: every AudioSource that plays gets its own mixer
// channel, whose settings follow the source's fields each frame. Clips come from a bank by name;
// a name may instead stand for a stream (music), of which each play makes a fresh one.
// Without a device (a machine with no sound, or a test) the mixer is moved on by the frame's time,
// so is-playing still ends when a clip has played out.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"

namespace bv {

class MixerAudio : public AudioBackend {
 public:
  MixerAudio(Engine& engine, int outputRate = 44100);
  ~MixerAudio() override;

  // Adds or replaces a clip by name.
  void AddClip(const std::string& name, ClipPtr clip);
  ClipPtr FindClip(const std::string& name) const;
  size_t clipCount() const { return clips_.size(); }
  // Adds or replaces a stream by name: make() is called for every play.
  using StreamMaker = std::function<StreamPtr()>;
  void AddStream(const std::string& name, StreamMaker make);
  bool HasStream(const std::string& name) const { return streams_.count(name) != 0; }

  void Play(AudioSource& s) override;
  void Stop(AudioSource& s) override;
  bool IsPlaying(const AudioSource& s) const override;
  void PlayOneShot(AudioSource& s, const AudioClip& c, float volumeScale) override;
  void SetListenerVolume(float v) override;
  bool HasClip(const std::string& name) const override { return clips_.count(name) != 0 || HasStream(name); }

  void LateFrame() override;

  // For tests and tools: the mixer itself (take Lock() first while a device runs).
  Mixer& mixer() { return mixer_; }
  // Renders frames as the device would (no device: tests).
  void Render(float* out, int frames, int outChannels);

 protected:
  // The device backend guards the mixer with its device lock.
  virtual void Lock() const {}
  virtual void Unlock() const {}
  // True when a device pulls the mixer; otherwise each frame moves it on by the frame's time.
  virtual bool devicePulls() const { return false; }

 private:
  struct Guard {
    const MixerAudio& a;
    explicit Guard(const MixerAudio& m) : a(m) { a.Lock(); }
    ~Guard() { a.Unlock(); }
  };
  int ChannelOf(AudioSource& s);
  static ChannelSettings SettingsOf(const AudioSource& s);
  void WarnUnknown(const std::string& clip);

  Engine& engine_;
  Mixer mixer_;
  std::map<std::string, ClipPtr, std::less<>> clips_;
  std::map<std::string, StreamMaker, std::less<>> streams_;
  std::map<int, Ref<AudioSource>> sources_;  // channel -> its source
  std::set<std::string> warned_;
  double pending_ = 0;  // frames of time not yet advanced
};

}  // namespace bv
