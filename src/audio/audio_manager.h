// The sound table: every sound is asked for by name. One table per engine, kept across scene
// loads; its sound list gets one channel each (child "Sound_<i>_<name>", in list order, ahead of
// any other child), its music list shares one music channel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"

namespace bv {

// One entry of the sound list.
struct Sound {
  std::string name;  // compared exactly
  AudioClip clip;
  float volume = 0.7f;        // 0..1
  float pitch = 1.0f;         // 0.5..1.5
  float randomVolume = 0.1f;  // 0..0.5, relative spread per play
  float randomPitch = 0.1f;   // 0..0.5
  Ref<AudioSource> source;    // made when the table starts

  static void Describe(Fields<Sound>& f);
  void SetSource(AudioSource* _source);
  // Restarts the channel with a fresh random volume and pitch.
  void Play();
  void Stop();
};

// One entry of the music list.
struct Bgm {
  std::string name;
  AudioClip clip;
  static void Describe(Fields<Bgm>& f);
};

class AudioManager : public Behaviour {
  BV_BEHAVIOUR(AudioManager)
 public:
  Ref<AudioSource> bgmAudioSource;
  std::vector<Sound> sounds;
  std::vector<Bgm> bgms;

  static void Describe(Fields<AudioManager>& f);

  // The table every caller uses: the first that woke in this engine (null when there is none).
  static AudioManager* instance();

  void Awake() override;
  void Start() override;  // creates the channels
  void Dump(DumpWriter& out) const override;

  // First entry of that name; an unknown name logs a warning.
  void PlaySound(std::string_view _name);
  void StopSound(std::string_view _name);
  // Last entry of that name goes on the music channel; with none the channel keeps its clip.
  void PlayBgm(std::string_view _name);
  void StopBgm(std::string_view _name);
  void OnBgm();
  void OffBgm();
  // Mute flags of the first sounds.size() children, in child order.
  void OnSfx();
  void OffSfx();

 private:
  Sound* FindSound(std::string_view name);
  void AssignBgm(std::string_view name);
  void SetSfxMute(bool mute);
};

}  // namespace bv
