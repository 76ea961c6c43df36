// The software mixer behind the audio device: one channel per audio source, each playing a clip at
// its volume and pitch (by resampling), muted or not, looping or not, plus one-shots over a
// channel, all scaled by the listener volume. A channel may instead play a stream (music made
// while it plays), whose gain glides across each mixed block so fades do not click. Pure code: the device
// backend pulls Mix() on its own thread and guards every other call with the device lock; tests call it
// directly.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace bv {

// Mono samples in -1..1 at a sample rate.
struct ClipData {
  std::vector<float> samples;
  int sampleRate = 44100;
  double seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0; }
};
using ClipPtr = std::shared_ptr<const ClipData>;

// Samples made on demand, at the mixer's output rate; it never ends by itself.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // Writes the next frames of mono samples in -1..1, replacing what was in out.
  virtual void Render(float* out, int frames) = 0;
};
using StreamPtr = std::shared_ptr<AudioStream>;

struct ChannelSettings {
  float volume = 1;   // clamped to 0..1
  float pitch = 1;    // playback rate, clamped to 0..kMaxPitch; 2 = an octave up and twice as short
  bool mute = false;  // a muted channel keeps playing, silently
  bool loop = false;
};

class Mixer {
 public:
  static constexpr float kMaxPitch = 3;

  explicit Mixer(int outputRate = 44100) : rate_(outputRate) {}
  int outputRate() const { return rate_; }

  int OpenChannel();
  void CloseChannel(int ch);  // stops it; the id may be handed out again
  void Set(int ch, const ChannelSettings& s);
  const ChannelSettings* Settings(int ch) const;
  // Plays a clip from its start (a playing clip restarts). A null or empty clip stops the channel.
  void Play(int ch, ClipPtr clip);
  // Plays a stream on the channel instead of a clip (pitch and loop do not apply); null stops it.
  void PlayStream(int ch, StreamPtr stream);
  // Stops the channel and its one-shots.
  void Stop(int ch);
  // The channel's clip or any of its one-shots is sounding.
  bool IsPlaying(int ch) const;
  // Plays a clip once over the channel, at the channel's pitch, volume and mute times volumeScale.
  void PlayOneShot(int ch, ClipPtr clip, float volumeScale);

  void SetListenerVolume(float v);
  float listenerVolume() const { return listener_; }

  // Writes the next frames (interleaved, the same signal on every output channel), replacing what
  // was in out.
  void Mix(float* out, int frames, int outChannels);
  // Moves every voice on by frames without producing sound (no device to pull it).
  void Advance(int frames);

  // The gain a channel's samples get, and how far a voice moves through its clip per output frame.
  static float Gain(const ChannelSettings& s, float listener, float scale = 1);
  double Step(float pitch, int clipRate) const;
  int activeVoices() const;
  // The gain the channel's stream had at the end of the last mixed block (0 when none plays).
  float StreamGain(int ch) const;

 private:
  struct Voice {
    ClipPtr clip;
    double pos = 0;
    float scale = 1;
    bool playing = false;
    StreamPtr stream;
    float gain = -1;  // the stream's gain at the end of the last block; -1: none yet
  };
  struct Channel {
    bool open = false;
    ChannelSettings s;
    Voice main;
    std::vector<Voice> shots;
  };
  Channel* Get(int ch);
  const Channel* Get(int ch) const;
  // Adds (or, without out, only advances) one voice; returns false once it has ended.
  bool Render(Voice& v, const ChannelSettings& s, bool loop, float* out, int frames);
  // A stream renders even when silent or unheard, so it goes on where it would be.
  void RenderStream(Voice& v, const ChannelSettings& s, float* out, int frames);
  bool RenderMain(Channel& c, float* out, int frames);

  int rate_;
  float listener_ = 1;
  std::vector<Channel> channels_;
  std::vector<float> scratch_;
  std::vector<float> streamScratch_;
};

}  // namespace bv
