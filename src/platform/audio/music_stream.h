// Plays a music track as it goes: each bar is composed when it starts and its notes are
// synthesised block by block into a small set of voices, so a track of minutes costs a few
// kilobytes and no start-up time. After the last bar the first follows at once, with the notes
// still sounding carried over, so the return to the start has no seam.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/music_track.h"

namespace bv {

class Engine;
class MixerAudio;

class MusicStream : public AudioStream {
 public:
  MusicStream(MusicTrack track, int sampleRate);

  void Render(float* out, int frames) override;

  const MusicTrack& track() const { return track_; }
  int barFrames() const { return barFrames_; }
  // Frames of one pass through the arrangement, and how far into the current pass it is.
  int64_t lengthFrames() const { return int64_t(barFrames_) * track_.bars; }
  int64_t position() const { return int64_t(bar_) * barFrames_ + posInBar_; }
  int activeVoices() const;

  static constexpr int kMaxVoices = 40;

 private:
  struct Voice {
    bool on = false;
    MusicPart part = MusicPart::Pad;
    double phase = 0, phase2 = 0, inc = 0, inc2 = 0;
    float amp = 0, env = 0, attackStep = 0, decayMul = 1, sustain = 0, releaseMul = 1;
    int stage = 0;  // 0 attack, 1 decay/sustain, 2 release
    int64_t holdLeft = 0;
    float lp = 0, lp2 = 0, lpA = 0.1f;
    float sweep = 0, sweepMul = 1;  // the kick's falling pitch
    float vib = 0;                  // the lead's vibrato phase
    uint32_t rng = 1;
    uint64_t started = 0;
  };

  void StartBar();
  void Trigger(const MusicEvent& e);
  Voice& FreeVoice();
  void RenderVoice(Voice& v, float* dry, float* wet, int n);

  MusicTrack track_;
  int rate_;
  double stepFrames_;
  int barFrames_;
  int bar_ = 0;
  int posInBar_ = 0;
  std::vector<MusicEvent> events_;
  std::vector<int> eventAt_;  // frame in the bar of each event
  size_t next_ = 0;
  std::array<Voice, kMaxVoices> voices_{};
  uint64_t triggered_ = 0;
  std::vector<float> wet_;
  std::vector<float> echo_;  // the lead's and arpeggio's echo line
  size_t echoPos_ = 0;
  float echoLp_ = 0;
};

// Reads <content>/audio/music.json and adds every track to the backend as the stream
// "music:<name>"; returns how many (errors are logged).
int LoadMusicTracks(Engine& engine, MixerAudio& backend);

// The stream name of a track.
std::string MusicStreamName(const std::string& track);

}  // namespace bv
