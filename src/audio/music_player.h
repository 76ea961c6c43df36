// The game's music: one track at a time, on two channels of its own (the sound table's music
// channel belongs to the skills' loops), under the listener volume like every sound, so the master
// volume and the mute button hold for it too. A scene names its track (a MusicCue in the menus, the
// map's music in a level); a new track fades the old one out and itself in across the scene load,
// and the same track plays on untouched.
#pragma once

#include <string>
#include <string_view>

#include "platform/audio/audio.h"

namespace bv {

class MusicPlayer : public Behaviour {
  BV_BEHAVIOUR(MusicPlayer)
 public:
  float volume = 0.5f;          // the music's level under the listener volume
  float fadeOutSeconds = 1.0f;  // real seconds, so a paused game still fades
  float fadeInSeconds = 1.5f;

  static void Describe(Fields<MusicPlayer>& f);

  // This engine's player (null when there is none); Of makes one, kept across scene loads.
  static MusicPlayer* instance();
  static MusicPlayer& Of(Engine& engine);

  // Fades to the track (a name of data/audio/music.json); "" fades to silence. An unknown track
  // logs a warning and fades to silence.
  void Play(std::string_view track);
  const std::string& track() const { return track_; }
  // The channel of the track asked for, and the one fading out (null before the first track).
  AudioSource* current() const { return sources_[cur_].get(); }
  AudioSource* fading() const { return sources_[1 - cur_].get(); }
  // 0..1 of each channel's fade.
  float currentFade() const { return fade_[cur_]; }
  float fadingFade() const { return fade_[1 - cur_]; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void Dump(DumpWriter& out) const override;

 private:
  void Apply(int i);

  Ref<AudioSource> sources_[2];
  float fade_[2] = {0, 0};
  int cur_ = 0;
  std::string track_;
};

// Names the track of the scene it is in.
class MusicCue : public Behaviour {
  BV_BEHAVIOUR(MusicCue)
 public:
  std::string track;
  static void Describe(Fields<MusicCue>& f);
  void Start() override;
};

}  // namespace bv
