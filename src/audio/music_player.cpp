/*
 * Crossfades between two looping channels that swap roles on each change of track. Play flips
 * cur_, so the playing channel becomes the fading one and the other takes the new clip at volume
 * zero. Update then moves both fades each frame and stops the old channel once it reaches zero. A
 * MusicCue starts the chain by asking for its scene's track, creating the player if needed.
 */
#include "audio/music_player.h"

#include <algorithm>

#include "platform/audio/music_stream.h"
#include "platform/core/dump.h"

namespace bv {
namespace {
struct MusicPlayerStatics {
  Ref<MusicPlayer> instance;
};
}  // namespace

void MusicPlayer::Describe(Fields<MusicPlayer>& f) {
  f.Field("volume", &MusicPlayer::volume)
      .Field("fadeOutSeconds", &MusicPlayer::fadeOutSeconds)
      .Field("fadeInSeconds", &MusicPlayer::fadeInSeconds);
}

MusicPlayer* MusicPlayer::instance() {
  return Engine::Current().Statics<MusicPlayerStatics>().instance.get();
}

MusicPlayer& MusicPlayer::Of(Engine& engine) {
  if (MusicPlayer* p = engine.Statics<MusicPlayerStatics>().instance.get()) return *p;
  GameObject& go = engine.CreateObject("MusicPlayer");
  engine.DontDestroyOnLoad(&go);
  return go.AddComponent<MusicPlayer>();
}

void MusicPlayer::Awake() {
  auto& slot = engine().Statics<MusicPlayerStatics>().instance;
  if (slot && slot.get() != this) {
    engine().log().Write(LogLevel::Warning, "MusicPlayer: there is one already; this one stays silent");
    // Returning here leaves a duplicate without channels, which makes its Play and Update do
    // nothing.
    return;
  }
  slot = this;
  engine().DontDestroyOnLoad(&gameObject());
  for (int i = 0; i < 2; ++i) {
    GameObject& ch = engine().CreateObject(i == 0 ? "MusicA" : "MusicB", &transform());
    AudioSource& s = ch.AddComponent<AudioSource>();
    s.loop = true;
    s.volume = 0;
    sources_[i] = &s;
  }
}

void MusicPlayer::OnDestroy() {
  auto& slot = engine().Statics<MusicPlayerStatics>().instance;
  // A duplicate that is destroyed must not clear the slot of the player in use.
  if (slot.get() == this) slot = nullptr;
}

void MusicPlayer::Play(std::string_view track) {
  // Repeating the current track changes nothing, so its fade is not restarted.
  if (track == track_ || !sources_[0] || !sources_[1]) return;
  track_ = std::string(track);
  const std::string clip = MusicStreamName(track_);
  if (!track_.empty() && !AudioOf(engine()).HasClip(clip)) {
    engine().log().Write(LogLevel::Warning, "MusicPlayer: no music track '" + track_ + "'");
    track_.clear();
  }
  // The playing track becomes the fading one; the other channel takes the new track, or fades
  // back in when it is still playing out that very track.
  cur_ = 1 - cur_;
  // The fade value is kept: going back to a track that has faded to 0.4 raises it again from 0.4,
  // without a restart.
  if (!track_.empty() && sources_[cur_]->clip.name == clip && sources_[cur_]->playing) return;
  AudioSource& s = *sources_[cur_];
  s.Stop();
  fade_[cur_] = 0;
  // The volume is zeroed before the new clip plays, or it would start at the old channel's level.
  Apply(cur_);
  if (track_.empty()) return;
  s.clip.name = clip;
  s.Play();
}

void MusicPlayer::Apply(int i) {
  if (AudioSource* s = sources_[i].get()) s->volume = std::clamp(volume, 0.f, 1.f) * fade_[i];
}

void MusicPlayer::Update() {
  const float dt = engine().time().unscaledDeltaTime;
  // Gives the share of a fade covered by one frame: 0.015 s of a 1.5 s fade is 0.01. A duration of
  // zero or less completes it at once.
  auto step = [](float seconds, float dt) { return seconds > 0 ? dt / seconds : 1.f; };
  AudioSource* cur = sources_[cur_].get();
  AudioSource* old = sources_[1 - cur_].get();
  if (!cur || !old) return;
  if (cur->playing) fade_[cur_] = std::min(1.f, fade_[cur_] + step(fadeInSeconds, dt));
  Apply(cur_);
  if (old->playing) {
    fade_[1 - cur_] = std::max(0.f, fade_[1 - cur_] - step(fadeOutSeconds, dt));
    // The clamp above yields exactly 0, so this comparison is reliable.
    if (fade_[1 - cur_] == 0) old->Stop();
  }
  Apply(1 - cur_);
}

void MusicPlayer::Dump(DumpWriter& out) const {
  out.Set("track", track_).Set("fade", fade_[cur_]).Set("fadingOut", fade_[1 - cur_]);
}

void MusicCue::Describe(Fields<MusicCue>& f) { f.Field("track", &MusicCue::track); }

void MusicCue::Start() { MusicPlayer::Of(engine()).Play(track); }

}  // namespace bv
