/*
 * Synthesises a music track into mono blocks while it plays. Render walks the current bar from
 * onset to onset: it triggers the notes due, adds up the sounding voices as far as the next onset
 * or the bar's end, sends part of the lead and arpeggio through an echo and rounds off the peaks.
 * When a bar is used up StartBar composes the next one, while voices and echo run on.
 * LoadMusicTracks registers a maker per parsed track, so every play starts a stream with its own
 * state.
 */
#include "platform/audio/music_stream.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/audio/mixer_audio.h"
#include "platform/core/engine.h"

namespace bv {

namespace {

constexpr double kPi = 3.141592653589793;

// Equal temperament around note 69 at 440 Hz; note 57, twelve lower, gives 220 Hz.
float NoteHz(int note) { return 440.f * std::exp2(static_cast<float>(note - 69) / 12.f); }

// One-pole low-pass coefficient for a cut-off.
float LowpassA(float hz, int rate) {
  // Nears 1 as the cut-off rises, which lets more of the input through: 5000 Hz at 44100 gives
  // about 0.51.
  return 1.f - std::exp(static_cast<float>(-2 * kPi) * hz / static_cast<float>(rate));
}

// Multiplier per frame that takes a level to 1/1000 in the given seconds.
float DecayMul(float seconds, int rate) {
  // Zero seconds gives a multiplier of 0, an instant drop, and keeps the division away from zero.
  return seconds <= 0 ? 0.f : std::exp(std::log(0.001f) / (seconds * static_cast<float>(rate)));
}

// The phase runs from 0 to 1 over one cycle; callers keep it there with Wrap.
float Osc(MusicWave w, double phase) {
  const float p = static_cast<float>(phase);
  switch (w) {
    case MusicWave::Sine: {
      float t = 2 * p - 1;
      // A parabola with the zeros and peaks of a sine, which the next line bends closer to one:
      // phase 0.625 gives t = 0.25 and y = 0.75, corrected to about 0.708 where a true sine has
      // 0.707.
      float y = 4 * t * (1 - std::fabs(t));
      return 0.225f * (y * std::fabs(y) - y) + y;
    }
    case MusicWave::Triangle:
      return 4 * std::fabs(p - 0.5f) - 1;
    case MusicWave::Square:
      return p < 0.5f ? 0.8f : -0.8f;
    case MusicWave::Saw:
      return 2 * p - 1;
  }
  return 0;
}

// An xorshift generator: a state of zero would stay zero for good, so the seed must not be zero.
float Noise(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<float>(s) / 2147483648.0f - 1.0f;
}

double Wrap(double p) { return p >= 1 ? p - std::floor(p) : p; }

// Loud peaks are rounded off instead of clipped.
float Soft(float x) {
  const float a = std::fabs(x);
  if (a < 0.6f) return x;
  // The curve leaves 0.6 with slope 1, so there is no corner, and levels off towards 1: an input
  // of 1.0 comes out near 0.90.
  return std::copysign(0.6f + 0.4f * std::tanh((a - 0.6f) / 0.4f), x);
}

}  // namespace

MusicStream::MusicStream(MusicTrack track, int sampleRate)
    : track_(std::move(track)), rate_(std::max(sampleRate, 4000)) {
  // A step is a sixteenth, a quarter of a beat: tempo 120 at 44100 Hz makes 5512.5 frames, and a
  // bar 88200. The fraction is kept here so that rounding does not add up across the steps. The
  // tempo must be above zero.
  stepFrames_ = rate_ * 60.0 / track_.tempo / 4;
  barFrames_ = static_cast<int>(std::lround(stepFrames_ * 16));
  // The echo comes back three steps later, as the line is read and written at one position that
  // circles through it.
  echo_.assign(static_cast<size_t>(std::lround(stepFrames_ * 3)), 0.f);
  StartBar();
}

int MusicStream::activeVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.on; }));
}

// Relies on ComposeBar sorting the events by onset, since Render looks only at the next one. The
// clamp keeps onsets below the bar's length, because Render reaches that frame only to change bars
// and an event there would be dropped.
void MusicStream::StartBar() {
  ComposeBar(track_, bar_, events_);
  eventAt_.clear();
  for (auto& e : events_) {
    long at = std::lround((e.step + e.offset) * stepFrames_);
    eventAt_.push_back(static_cast<int>(std::clamp<long>(at, 0, barFrames_ - 1)));
  }
  next_ = 0;
}

// Returns a voice even when all are sounding, by taking one over; Trigger then wipes it.
MusicStream::Voice& MusicStream::FreeVoice() {
  Voice* best = &voices_[0];
  for (auto& v : voices_) {
    if (!v.on) return v;
    // Steal the quietest fading voice, else the oldest.
    bool vFading = v.stage == 2, bFading = best->stage == 2;
    // A fading voice goes before a held one. Between two fading voices the lower envelope loses,
    // between two held ones the earlier start.
    if (vFading != bFading ? vFading : (vFading ? v.env < best->env : v.started < best->started)) best = &v;
  }
  return *best;
}

void MusicStream::Trigger(const MusicEvent& e) {
  const MusicTrack& t = track_;
  Voice& v = FreeVoice();
  v = Voice{};
  v.on = true;
  v.part = e.part;
  v.started = ++triggered_;
  // Bar and event index make the seed, so a hit has the same noise on each pass. The low bit is
  // forced on because Noise needs a state other than zero.
  v.rng = static_cast<uint32_t>(bar_ * 131 + static_cast<int>(next_) * 7919 + 17) | 1u;
  // Counted in frames and not tied to the bar, so a pad written for several bars sounds on while
  // new bars are composed.
  v.holdLeft = static_cast<int64_t>(e.steps * stepFrames_);
  const float hz = NoteHz(e.note);
  v.inc = hz / rate_;
  const float b = t.brightness;
  // The attack rises linearly; decay and release are exponential, and their times are how long the
  // distance takes to shrink to 1/1000. A sustain of 0 makes a sound that dies by its decay alone.
  auto env = [&](float attack, float decay, float sustain, float release) {
    v.attackStep = attack <= 0 ? 1.f : 1.f / (attack * static_cast<float>(rate_));
    v.decayMul = DecayMul(decay, rate_);
    v.sustain = sustain;
    v.releaseMul = DecayMul(release, rate_);
  };
  switch (e.part) {
    case MusicPart::Pad:
      v.inc2 = v.inc * 1.004;  // a slow beat between two oscillators
      v.phase2 = 0.37;
      v.lpA = LowpassA(450 + 1400 * b, rate_);
      v.amp = t.padLevel * 0.11f * e.velocity;
      env(0.6f, 1.5f, 0.75f, 1.2f);
      break;
    case MusicPart::Bass:
      v.lpA = LowpassA(200 + 500 * b, rate_);
      v.amp = t.bassLevel * 0.32f * e.velocity;
      env(0.004f, 0.4f, 0.55f, 0.08f);
      break;
    case MusicPart::Lead:
      v.lpA = LowpassA(1200 + 3200 * b, rate_);
      v.amp = t.leadLevel * 0.2f * e.velocity;
      env(0.015f, 0.5f, 0.6f, 0.22f);
      break;
    case MusicPart::Arp:
      v.lpA = LowpassA(1400 + 3000 * b, rate_);
      v.amp = t.arpLevel * 0.16f * e.velocity;
      env(0.003f, 0.25f, 0, 0.05f);
      break;
    case MusicPart::Kick:
      // The event's note is ignored: the pitch starts at 45 + 110 = 155 Hz and sinks to about 45
      // Hz within 0.12 s.
      v.inc = 45.0 / rate_;
      v.sweep = 110;
      v.sweepMul = DecayMul(0.12f, rate_);
      v.amp = t.drumLevel * 0.8f * e.velocity;
      env(0.001f, 0.3f, 0, 0.05f);
      break;
    case MusicPart::Snare:
      v.inc = 185.0 / rate_;
      v.lpA = LowpassA(3500, rate_);
      v.amp = t.drumLevel * 0.3f * e.velocity;
      env(0.001f, 0.16f, 0, 0.05f);
      break;
    case MusicPart::Hat:
    case MusicPart::OpenHat:
      v.lpA = LowpassA(5000, rate_);
      v.amp = t.drumLevel * 0.1f * e.velocity;
      env(0.001f, e.part == MusicPart::Hat ? 0.05f : 0.3f, 0, 0.03f);
      break;
  }
}

// Adds to both buffers, so the caller must have cleared them. A voice that ends switches itself
// off and leaves the rest of the block as it was.
void MusicStream::RenderVoice(Voice& v, float* dry, float* wet, int n) {
  const MusicTrack& t = track_;
  const float send = v.part == MusicPart::Lead ? 0.35f : v.part == MusicPart::Arp ? 0.5f : 0.f;
  const float vibRate = static_cast<float>(5.5 / rate_);
  for (int i = 0; i < n; ++i) {
    // Envelope.
    if (v.stage == 0) {
      v.env += v.attackStep;
      if (v.env >= 1) v.env = 1, v.stage = 1;
    } else if (v.stage == 1) {
      v.env = v.sustain + (v.env - v.sustain) * v.decayMul;
    } else {
      v.env *= v.releaseMul;
    }
    // The hold also runs during the attack, so a note shorter than its attack is released from the
    // level it has reached.
    if (v.stage < 2 && --v.holdLeft <= 0) v.stage = 2;
    // Sounds without sustain may end before their hold does. The attack is exempt because it
    // starts near zero.
    if ((v.stage == 2 || v.sustain == 0) && v.env < 1e-4f && v.stage != 0) {
      v.on = false;
      return;
    }
    float s = 0;
    switch (v.part) {
      case MusicPart::Pad: {
        float x = Osc(t.pad, v.phase) + Osc(t.pad, v.phase2);
        v.phase = Wrap(v.phase + v.inc);
        v.phase2 = Wrap(v.phase2 + v.inc2);
        v.lp += v.lpA * (x - v.lp);
        s = v.lp;
        break;
      }
      case MusicPart::Bass: {
        float x = Osc(MusicWave::Saw, v.phase) * 0.7f + Osc(MusicWave::Sine, v.phase);
        v.phase = Wrap(v.phase + v.inc);
        v.lp += v.lpA * (x - v.lp);
        s = v.lp;
        break;
      }
      case MusicPart::Lead: {
        // Vibrato comes in once the note has sounded a moment.
        v.vib += vibRate;
        if (v.vib >= 1) v.vib -= 1;
        // The depth grows over 0.4 s and is squared below, so at 0.2 s it is a quarter of the full
        // 0.6 percent swing in pitch.
        v.phase2 = std::min(1.0, v.phase2 + 1.0 / (0.4 * rate_));  // phase2: the vibrato's depth
        double inc = v.inc * (1 + 0.006 * v.phase2 * v.phase2 * Osc(MusicWave::Sine, v.vib));
        float x = Osc(t.lead, v.phase);
        v.phase = Wrap(v.phase + inc);
        v.lp += v.lpA * (x - v.lp);
        s = v.lp;
        break;
      }
      case MusicPart::Arp: {
        float x = Osc(t.arp, v.phase);
        v.phase = Wrap(v.phase + v.inc);
        v.lp += v.lpA * (x - v.lp);
        s = v.lp;
        break;
      }
      case MusicPart::Kick: {
        s = Osc(MusicWave::Sine, v.phase);
        v.phase = Wrap(v.phase + v.inc + v.sweep / rate_);
        v.sweep *= v.sweepMul;
        break;
      }
      case MusicPart::Snare: {
        float noise = Noise(v.rng);
        v.lp += v.lpA * (noise - v.lp);
        // The tone is multiplied by the envelope here and once more below, so it fades faster than
        // the noise.
        s = v.lp * 0.8f + Osc(MusicWave::Sine, v.phase) * 0.5f * v.env;
        v.phase = Wrap(v.phase + v.inc);
        break;
      }
      case MusicPart::Hat:
      case MusicPart::OpenHat: {
        float noise = Noise(v.rng);
        v.lp += v.lpA * (noise - v.lp);
        s = noise - v.lp;  // what the low-pass leaves out: the hiss
        break;
      }
    }
    float y = s * v.env * v.amp;
    dry[i] += y;
    if (send > 0) wet[i] += y * send;
  }
}

void MusicStream::Render(float* out, int frames) {
  while (frames > 0) {
    // Starts everything due at this frame, such as all the notes of a chord, before any sample is
    // made.
    while (next_ < events_.size() && eventAt_[next_] <= posInBar_) {
      Trigger(events_[next_]);
      ++next_;
    }
    int until = next_ < events_.size() ? eventAt_[next_] : barFrames_;
    // Cutting the block at the next onset puts notes on their exact frame: with 512 frames wanted
    // and an onset 200 away, it renders 200, triggers, then goes on with the rest.
    int n = std::min(frames, until - posInBar_);
    if (n > 0) {
      std::fill(out, out + n, 0.f);
      wet_.assign(static_cast<size_t>(n), 0.f);
      for (auto& v : voices_)
        if (v.on) RenderVoice(v, out, wet_.data(), n);
      const float g = track_.gain;
      for (int i = 0; i < n; ++i) {
        // The slot is read before it is overwritten, which makes the delay the whole length of the
        // line. What is fed back has passed the low-pass and is scaled by 0.38, so repeats get
        // duller and die away.
        float e = echo_[echoPos_];
        echoLp_ += 0.35f * (e - echoLp_);
        echo_[echoPos_] = wet_[static_cast<size_t>(i)] + echoLp_ * 0.38f;
        if (++echoPos_ == echo_.size()) echoPos_ = 0;
        out[i] = Soft((out[i] + echoLp_ * 0.45f) * g);
      }
      out += n;
      frames -= n;
      posInBar_ += n;
    }
    if (posInBar_ >= barFrames_) {
      // The next bar, and after the last one the first: the voices play on across.
      bar_ = (bar_ + 1) % track_.bars;
      posInBar_ = 0;
      // Must follow the change of bar_, which picks the bar to compose.
      StartBar();
    }
  }
}

std::string MusicStreamName(const std::string& track) { return "music:" + track; }

int LoadMusicTracks(Engine& engine, MixerAudio& backend) {
  auto path = engine.content().dir() / "audio" / "music.json";
  std::ifstream in(path);
  if (!in) {
    engine.log().Write(LogLevel::Error, "Audio: cannot read " + path.string());
    return 0;
  }
  // The last argument turns exceptions off, so bad text comes back as a discarded value.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded()) {
    engine.log().Write(LogLevel::Error, "Audio: " + path.string() + " is not valid JSON");
    return 0;
  }
  std::vector<std::string> errors;
  auto tracks = ParseMusicTracks(doc, &errors);
  for (auto& e : errors) engine.log().Write(LogLevel::Error, "Audio: music track " + e);
  const int rate = backend.mixer().outputRate();
  // A rejected track is logged and left out while the others load. The maker holds its own copy of
  // the track, so it outlives this map.
  for (auto& [name, track] : tracks)
    backend.AddStream(MusicStreamName(name),
                      [t = track, rate] { return std::make_shared<MusicStream>(t, rate); });
  return static_cast<int>(tracks.size());
}

}  // namespace bv
