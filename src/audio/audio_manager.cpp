/*
 * Plays sounds and music by name on channels held by one table per engine. Awake claims the
 * engine's slot, and Start then gives each sound entry a child object with its own AudioSource.
 * After that a sound request finds its entry and restarts that entry's channel, while music
 * requests put their clip on the one shared channel first. Muting works on the channels and not on
 * the entries, so it needs the children Start has made.
 */
#include "audio/audio_manager.h"

#include <algorithm>

#include "platform/core/dump.h"

namespace bv {
namespace {
// Held per engine through Statics, so two engines in one process don't share a table.
struct AudioManagerStatics {
  Ref<AudioManager> instance;
};
}  // namespace

void Sound::Describe(Fields<Sound>& f) {
  f.Field("name", &Sound::name)
      .Field("clip", &Sound::clip)
      .Field("volume", &Sound::volume)
      .Field("pitch", &Sound::pitch)
      .Field("randomVolume", &Sound::randomVolume)
      .Field("randomPitch", &Sound::randomPitch);
}

void Sound::SetSource(AudioSource* _source) {
  source = _source;
  // The clip is handed over once, here. Play sets only volume and pitch, so changing the entry's
  // clip later does not reach the channel.
  if (_source) _source->clip = clip;
}

void Sound::Play() {
  AudioSource* s = source.get();
  if (!s) return;  // the table has not started yet
  Random& rnd = s->engine().random();
  // The spread is centred on the set volume: with volume 0.7 and randomVolume 0.1, r1 lies within
  // -0.05..0.05 and the result within 0.665..0.735.
  float r1 = rnd.Range(-randomVolume / 2, randomVolume / 2);
  s->volume = volume * (1 + r1);
  float r2 = rnd.Range(-randomPitch / 2, randomPitch / 2);
  s->pitch = pitch * (1 + r2);
  s->Play();
}

void Sound::Stop() {
  if (AudioSource* s = source.get()) s->Stop();
}

void Bgm::Describe(Fields<Bgm>& f) { f.Field("name", &Bgm::name).Field("clip", &Bgm::clip); }

void AudioManager::Describe(Fields<AudioManager>& f) {
  f.Field("bgmAudioSource", &AudioManager::bgmAudioSource)
      .Field("sounds", &AudioManager::sounds)
      .Field("bgms", &AudioManager::bgms)
      .Method("OnBgm", &AudioManager::OnBgm)
      .Method("OffBgm", &AudioManager::OffBgm)
      .Method("OnSfx", &AudioManager::OnSfx)
      .Method("OffSfx", &AudioManager::OffSfx);
}

AudioManager* AudioManager::instance() {
  return Engine::Current().Statics<AudioManagerStatics>().instance.get();
}

void AudioManager::Awake() {
  auto& slot = engine().Statics<AudioManagerStatics>().instance;
  // The first table to wake keeps the slot; a later one is reported but never becomes the one
  // callers get.
  if (slot && slot.get() != this)
    engine().log().Write(LogLevel::Error, "More than one AudioManager in the scene.");
  else
    slot = this;
  engine().DontDestroyOnLoad(&gameObject());
}

void AudioManager::Start() {
  // A name the backend cannot play would be silent forever; say so once.
  auto* backend = engine().GetSystem<AudioBackend>();
  // Without an audio backend there is nothing to ask, so no warnings are written.
  auto check = [&](const std::string& name, const AudioClip& clip) {
    if (backend && !backend->HasClip(clip.name))
      engine().log().Write(LogLevel::Warning, "AudioManager: no clip '" + clip.name + "' for '" + name + "'");
  };
  for (auto& s : sounds) check(s.name, s.clip);
  for (auto& b : bgms) check(b.name, b.clip);
  for (size_t i = 0; i < sounds.size(); ++i) {
    GameObject& child =
        engine().CreateObject("Sound_" + std::to_string(i) + "_" + sounds[i].name, &transform());
    // Children are made in list order because SetSfxMute pairs them with the sounds by index.
    sounds[i].SetSource(&child.AddComponent<AudioSource>());
  }
}

// The pointer leads into the vector, so it must not be kept across a change to the list.
Sound* AudioManager::FindSound(std::string_view name) {
  for (auto& s : sounds)
    if (s.name == name) return &s;
  engine().log().Write(LogLevel::Warning, "AudioManager: Sound not found in list, " + std::string(name));
  return nullptr;
}

void AudioManager::PlaySound(std::string_view _name) {
  if (Sound* s = FindSound(_name)) s->Play();
}

void AudioManager::StopSound(std::string_view _name) {
  if (Sound* s = FindSound(_name)) s->Stop();
}

void AudioManager::AssignBgm(std::string_view name) {
  AudioSource* channel = bgmAudioSource.get();
  if (!channel) return;
  // There is no early exit, so with duplicate names the later clip overwrites the earlier one.
  for (auto& b : bgms)
    if (b.name == name) channel->clip = b.clip;
}

void AudioManager::PlayBgm(std::string_view _name) {
  AssignBgm(_name);
  if (AudioSource* channel = bgmAudioSource.get()) channel->Play();
}

void AudioManager::StopBgm(std::string_view _name) {
  // The clip is swapped even when stopping, so afterwards the channel holds the named clip and not
  // the one that was playing.
  AssignBgm(_name);
  if (AudioSource* channel = bgmAudioSource.get()) channel->Stop();
}

void AudioManager::OnBgm() {
  if (AudioSource* channel = bgmAudioSource.get()) channel->mute = false;
}

void AudioManager::OffBgm() {
  if (AudioSource* channel = bgmAudioSource.get()) channel->mute = true;
}

void AudioManager::SetSfxMute(bool mute) {
  // The smaller count keeps the index valid before Start, when there may be fewer children than
  // sounds.
  int n = std::min(static_cast<int>(sounds.size()), transform().childCount());
  for (int i = 0; i < n; ++i)
    if (auto* s = transform().GetChild(i)->gameObject().GetComponent<AudioSource>()) s->mute = mute;
}

void AudioManager::Dump(DumpWriter& out) const {
  const AudioSource* music = bgmAudioSource.get();
  out.Set("sounds", static_cast<int>(sounds.size()))
      .Set("music", music ? music->clip.name : std::string())
      .Set("musicPlaying", music && music->playing)
      .Set("musicMuted", music && music->mute);
}

void AudioManager::OnSfx() { SetSfxMute(false); }
void AudioManager::OffSfx() { SetSfxMute(true); }

}  // namespace bv
