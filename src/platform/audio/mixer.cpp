/*
 * Mixes the voices of all open channels into one mono signal and copies it to each output channel.
 * A channel has one main voice, a clip or a stream, plus any number of one-shots sharing its
 * settings. Mix and Advance send the voices through the same rendering code, Advance without a
 * buffer, so positions move and finished voices are dropped either way. Calls that take a channel
 * number look it up through Get, so a closed or unknown number has no effect.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace bv {

namespace {
// std::clamp would let NaN through; here NaN and infinities become the lower bound, which means
// silence for a volume.
float Clamp(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }
}  // namespace

// Reuses the first closed slot and never moves the others, so numbers of open channels stay valid.
// A closed channel's number can be handed out again.
int Mixer::OpenChannel() {
  for (size_t i = 0; i < channels_.size(); ++i)
    if (!channels_[i].open) {
      channels_[i] = Channel{};
      channels_[i].open = true;
      return static_cast<int>(i);
    }
  channels_.push_back(Channel{});
  channels_.back().open = true;
  return static_cast<int>(channels_.size() - 1);
}

Mixer::Channel* Mixer::Get(int ch) {
  if (ch < 0 || ch >= static_cast<int>(channels_.size()) || !channels_[ch].open) return nullptr;
  return &channels_[ch];
}
const Mixer::Channel* Mixer::Get(int ch) const { return const_cast<Mixer*>(this)->Get(ch); }

void Mixer::CloseChannel(int ch) {
  if (Channel* c = Get(ch)) *c = Channel{};
}

void Mixer::Set(int ch, const ChannelSettings& s) {
  if (Channel* c = Get(ch)) c->s = s;
}

const ChannelSettings* Mixer::Settings(int ch) const {
  const Channel* c = Get(ch);
  return c ? &c->s : nullptr;
}

// An unusable clip still replaces what was playing and leaves the main voice idle; one-shots go
// on.
void Mixer::Play(int ch, ClipPtr clip) {
  Channel* c = Get(ch);
  if (!c) return;
  bool ok = clip && !clip->samples.empty() && clip->sampleRate > 0;
  c->main = Voice{ok ? std::move(clip) : nullptr, 0, 1, ok, nullptr, -1};
}

void Mixer::PlayStream(int ch, StreamPtr stream) {
  Channel* c = Get(ch);
  if (!c) return;
  c->main = Voice{};
  c->main.playing = stream != nullptr;
  c->main.stream = std::move(stream);
}

// The stored gain is negative until the stream's first block is rendered, and that reads as 0
// here.
float Mixer::StreamGain(int ch) const {
  const Channel* c = Get(ch);
  return c && c->main.playing && c->main.stream ? std::max(c->main.gain, 0.f) : 0.f;
}

void Mixer::Stop(int ch) {
  if (Channel* c = Get(ch)) {
    c->main = Voice{};
    c->shots.clear();
  }
}

bool Mixer::IsPlaying(int ch) const {
  const Channel* c = Get(ch);
  return c && (c->main.playing || !c->shots.empty());
}

void Mixer::PlayOneShot(int ch, ClipPtr clip, float volumeScale) {
  Channel* c = Get(ch);
  if (!c || !clip || clip->samples.empty() || clip->sampleRate <= 0) return;
  c->shots.push_back(Voice{std::move(clip), 0, Clamp(volumeScale, 0, 1), true, nullptr, -1});
}

void Mixer::SetListenerVolume(float v) { listener_ = Clamp(v, 0, 1); }

float Mixer::Gain(const ChannelSettings& s, float listener, float scale) {
  return s.mute ? 0.f : Clamp(s.volume, 0, 1) * Clamp(listener, 0, 1) * scale;
}

// Clip samples to move per output frame: a 22050 Hz clip at pitch 1 into 44100 Hz output gives
// 0.5. Pitch 0 holds the position.
double Mixer::Step(float pitch, int clipRate) const {
  return double(Clamp(pitch, 0, kMaxPitch)) * clipRate / rate_;
}

int Mixer::activeVoices() const {
  int n = 0;
  for (auto& c : channels_) n += c.open * (c.main.playing + static_cast<int>(c.shots.size()));
  return n;
}

// Adds one voice to the buffer and returns false once it has ended. The position is a fractional
// sample index: 2.25 reads three parts of sample 2 and one part of sample 3.
bool Mixer::Render(Voice& v, const ChannelSettings& s, bool loop, float* out, int frames) {
  const std::vector<float>& x = v.clip->samples;
  const double len = static_cast<double>(x.size());
  const double step = Step(s.pitch, v.clip->sampleRate);
  // A muted voice keeps its time this way and comes back where it would have been. At position 95
  // of a looping 100-sample clip, moving 20 samples leads to 15.
  if (!out || Gain(s, listener_, v.scale) == 0) {
    // Silent: only the position moves.
    v.pos += step * frames;
    if (v.pos >= len) {
      if (!loop) return false;
      v.pos = std::fmod(v.pos, len);
    }
    return true;
  }
  const float g = Gain(s, listener_, v.scale);
  const size_t n = x.size();
  for (int i = 0; i < frames; ++i) {
    if (v.pos >= len) {
      if (!loop) return false;
      // A step can be longer than a short clip, so all whole lengths are taken off at once.
      v.pos -= len * std::floor(v.pos / len);
    }
    size_t a = static_cast<size_t>(v.pos);
    float f = static_cast<float>(v.pos - static_cast<double>(a));
    // Past the last sample a loop blends into the first one; otherwise the last sample is held.
    size_t b = a + 1 < n ? a + 1 : (loop ? 0 : a);
    out[i] += g * (x[a] + (x[b] - x[a]) * f);
    v.pos += step;
  }
  // Without this, a voice that ends exactly with the block would count as playing until the next
  // one.
  if (v.pos >= len && !loop) return false;
  return true;
}

void Mixer::RenderStream(Voice& v, const ChannelSettings& s, float* out, int frames) {
  streamScratch_.resize(static_cast<size_t>(frames));
  float* x = streamScratch_.data();
  // Rendered before the silence check, so a stream moves on while it is muted or only advanced.
  v.stream->Render(x, frames);
  const float g = Gain(s, listener_);
  // The gain slides from the last block's value to the new one, as a sudden jump would click. From
  // 0 to 1 over four frames it runs 0.25, 0.5, 0.75, 1; a first block has no slide.
  const float g0 = v.gain < 0 ? g : v.gain;
  v.gain = g;
  if (!out || (g == 0 && g0 == 0)) return;
  const float dg = (g - g0) / static_cast<float>(frames);
  for (int i = 0; i < frames; ++i) out[i] += (g0 + dg * static_cast<float>(i + 1)) * x[i];
}

bool Mixer::RenderMain(Channel& c, float* out, int frames) {
  if (c.main.stream) {
    RenderStream(c.main, c.s, out, frames);
    // A stream does not end by itself; it plays until it is stopped or replaced.
    return true;
  }
  return Render(c.main, c.s, c.s.loop, out, frames);
}

void Mixer::Mix(float* out, int frames, int outChannels) {
  if (frames <= 0 || outChannels <= 0) return;
  scratch_.assign(static_cast<size_t>(frames), 0.f);
  for (auto& c : channels_) {
    if (!c.open) continue;
    if (c.main.playing) c.main.playing = RenderMain(c, scratch_.data(), frames);
    // Resetting the voice lets go of its clip once it has ended.
    if (!c.main.playing) c.main = Voice{};
    std::erase_if(c.shots, [&](Voice& v) { return !Render(v, c.s, false, scratch_.data(), frames); });
  }
  for (int i = 0; i < frames; ++i) {
    // The limit applies to the finished sum, so voices that add up beyond 1 are cut off there. The
    // result replaces the contents of out.
    float v = std::clamp(scratch_[static_cast<size_t>(i)], -1.f, 1.f);
    for (int k = 0; k < outChannels; ++k) out[i * outChannels + k] = v;
  }
}

void Mixer::Advance(int frames) {
  if (frames <= 0) return;
  for (auto& c : channels_) {
    if (!c.open) continue;
    if (c.main.playing) c.main.playing = RenderMain(c, nullptr, frames);
    if (!c.main.playing) c.main = Voice{};
    std::erase_if(c.shots, [&](Voice& v) { return !Render(v, c.s, false, nullptr, frames); });
  }
}

}  // namespace bv
