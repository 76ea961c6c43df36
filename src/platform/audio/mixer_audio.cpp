/*
 * Connects audio sources to mixer channels and names to sounds. A play looks the name up among the
 * streams first and the clips second, then under the guard finds or opens the source's channel,
 * pushes its settings and starts the sound. The table from channel id to source is what LateFrame
 * walks to refresh settings and playing flags and to close channels whose source is gone.
 */
#include "platform/audio/mixer_audio.h"

#include <cmath>

namespace bv {

MixerAudio::MixerAudio(Engine& engine, int outputRate) : engine_(engine), mixer_(outputRate) {}

MixerAudio::~MixerAudio() = default;

void MixerAudio::AddClip(const std::string& name, ClipPtr clip) {
  Guard g(*this);
  clips_[name] = std::move(clip);
}

void MixerAudio::AddStream(const std::string& name, StreamMaker make) {
  Guard g(*this);
  streams_[name] = std::move(make);
}

ClipPtr MixerAudio::FindClip(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

ChannelSettings MixerAudio::SettingsOf(const AudioSource& s) {
  return ChannelSettings{s.volume, s.pitch, s.mute, s.loop};
}

// A stored id counts only if the table maps it back to this very source, so a source holding a
// closed or reused id gets a new channel. Callers hold the guard, since this may open one.
int MixerAudio::ChannelOf(AudioSource& s) {
  auto it = sources_.find(s.voice);
  if (s.voice >= 0 && it != sources_.end() && it->second == &s) return s.voice;
  s.voice = mixer_.OpenChannel();
  sources_[s.voice] = &s;
  return s.voice;
}

// insert reports whether the name was new, so a sound missing on every play is logged once.
void MixerAudio::WarnUnknown(const std::string& clip) {
  if (warned_.insert(clip).second)
    engine_.log().Write(LogLevel::Warning, "Audio: no clip named '" + clip + "'");
}

void MixerAudio::Play(AudioSource& s) {
  if (auto it = streams_.find(s.clip.name); it != streams_.end()) {
    // Made outside the device lock: a stream may take a moment to set up.
    StreamPtr stream = it->second ? it->second() : nullptr;
    Guard g(*this);
    int ch = ChannelOf(s);
    mixer_.Set(ch, SettingsOf(s));
    mixer_.PlayStream(ch, std::move(stream));
    s.playing = mixer_.IsPlaying(ch);
    return;
  }
  ClipPtr clip = FindClip(s.clip.name);
  // An empty name plays a null clip without a warning, which stops the channel.
  if (!clip && !s.clip.empty()) WarnUnknown(s.clip.name);
  Guard g(*this);
  int ch = ChannelOf(s);
  mixer_.Set(ch, SettingsOf(s));
  mixer_.Play(ch, clip);
  s.playing = mixer_.IsPlaying(ch);
}

void MixerAudio::Stop(AudioSource& s) {
  Guard g(*this);
  if (auto it = sources_.find(s.voice); it != sources_.end() && it->second == &s) mixer_.Stop(s.voice);
  s.playing = false;
}

bool MixerAudio::IsPlaying(const AudioSource& s) const {
  Guard g(*this);
  auto it = sources_.find(s.voice);
  return it != sources_.end() && it->second == &s && mixer_.IsPlaying(s.voice);
}

void MixerAudio::PlayOneShot(AudioSource& s, const AudioClip& c, float volumeScale) {
  ClipPtr clip = FindClip(c.name);
  // Leaves before ChannelOf, so a missing one-shot opens no channel and whatever plays there goes
  // on.
  if (!clip) return c.empty() ? void() : WarnUnknown(c.name);
  Guard g(*this);
  int ch = ChannelOf(s);
  mixer_.Set(ch, SettingsOf(s));
  mixer_.PlayOneShot(ch, clip, volumeScale);
}

void MixerAudio::SetListenerVolume(float v) {
  AudioBackend::SetListenerVolume(v);
  Guard g(*this);
  mixer_.SetListenerVolume(v);
}

void MixerAudio::LateFrame() {
  Guard g(*this);
  if (!devicePulls()) {
    // Whole frames are advanced and the fraction is kept: at 44100 Hz and 144 updates a second
    // that is 306.25 frames, so about every fourth call moves 307.
    pending_ += double(engine_.time().unscaledDeltaTime) * mixer_.outputRate();
    int frames = static_cast<int>(std::floor(pending_));
    pending_ -= frames;
    mixer_.Advance(frames);
  }
  for (auto it = sources_.begin(); it != sources_.end();) {
    AudioSource* s = it->second.get();
    if (!s) {
      mixer_.CloseChannel(it->first);
      it = sources_.erase(it);
      continue;
    }
    mixer_.Set(it->first, SettingsOf(*s));
    s->playing = mixer_.IsPlaying(it->first);
    ++it;
  }
}

void MixerAudio::Render(float* out, int frames, int outChannels) {
  Guard g(*this);
  mixer_.Mix(out, frames, outChannels);
}

}  // namespace bv
