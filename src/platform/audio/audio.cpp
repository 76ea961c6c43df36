/*
 * Passes the audio calls of game code to the engine's backend, and supplies a silent backend that
 * records them. Sources hold only settings and bookkeeping; each call looks the backend up again
 * through AudioOf, so sources keep no pointer to it.
 */
#include "platform/audio/audio.h"

#include "platform/core/dump.h"

namespace bv {

AudioBackend& AudioOf(Engine& e) {
  if (auto* b = e.GetSystem<AudioBackend>()) return *b;
  return e.AddSystem(std::make_unique<HeadlessAudio>());
}

float AudioListener::volume() { return AudioOf(Engine::Current()).listenerVolume(); }
void AudioListener::SetVolume(float v) { AudioOf(Engine::Current()).SetListenerVolume(Clamp01(v)); }

void AudioSource::Describe(Fields<AudioSource>& f) {
  f.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("mute", &AudioSource::mute)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake);
}

void AudioSource::Play() { AudioOf(engine()).Play(*this); }
void AudioSource::Stop() { AudioOf(engine()).Stop(*this); }
// Reaches the backend as a Stop; the source keeps no position to resume from.
void AudioSource::Pause() { AudioOf(engine()).Stop(*this); }
bool AudioSource::isPlaying() const { return AudioOf(engine()).IsPlaying(*this); }
void AudioSource::PlayOneShot(const AudioClip& c, float v) { AudioOf(engine()).PlayOneShot(*this, c, v); }
void AudioSource::Start() {
  if (playOnAwake && !clip.empty()) Play();
}
void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }
void AudioSource::Dump(DumpWriter& out) const {
  out.Set("clip", clip.name).Set("volume", volume).Set("pitch", pitch).Set("mute", mute).Set("playing", playing);
}

void HeadlessAudio::Play(AudioSource& s) {
  // No time passes in this backend: even a clip that does not loop counts as playing until Stop.
  // An empty clip leaves the source not playing and records nothing.
  s.playing = !s.clip.empty();
  if (s.playing) plays_.push_back({s.gameObject().name, s.clip.name, s.volume, s.pitch, s.mute, false});
}
void HeadlessAudio::Stop(AudioSource& s) { s.playing = false; }
bool HeadlessAudio::IsPlaying(const AudioSource& s) const { return s.playing; }
void HeadlessAudio::PlayOneShot(AudioSource& s, const AudioClip& c, float v) {
  // Records the product of both volumes, so 0.5 scaled by 0.5 is logged as 0.25. The source's
  // playing flag is left alone.
  plays_.push_back({s.gameObject().name, c.name, s.volume * v, s.pitch, s.mute, true});
}

}  // namespace bv
