/*
 * Turns clip descriptions in JSON into normalised sample buffers and hands them to the audio
 * backend. LoadSynthClips parses the file, SynthesizeClips takes one clip at a time, and
 * SynthesizeClip has a Reader turn each layer's JSON into a Layer, then Render add that layer into
 * one shared buffer. Reading and rendering are kept apart: Reader collects the first error while
 * filling in usable values, and nothing is rendered until it reports ok. Noise comes from a
 * generator seeded by clip name and layer index, so the order of random draws inside Render is
 * part of the resulting sound.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/audio/mixer_audio.h"
#include "platform/core/engine.h"
#include "platform/core/json_text.h"

namespace bv {

using Json = nlohmann::json;

namespace {

constexpr double kTau = 6.283185307179586;
// Bounds each duration read from JSON and also the finished clip, and so the size of the sample
// buffer.
constexpr float kMaxSeconds = 20;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Note {
  bool rest = false;
  float semitones = 0;
  float seconds = 0;
};

// One voice of a clip, with defaults equal to those Reader::Read uses for absent keys. Times are
// in seconds, and Render relies on the ranges that Read enforces.
struct Layer {
  Wave wave = Wave::Sine;
  float freq = 440, slide = 0;
  float vibDepth = 0, vibRate = 0, tremDepth = 0, tremRate = 0;
  float noise = 0, duty = 0.5f;
  float attack = 0.005f, decay = 0.1f, sustain = 0, hold = 0, release = 0;
  float volume = 0.5f, delay = 0, lowpass = 0;
  std::vector<Note> notes;  // empty: one note of the envelope's length
  int repeat = 1;
  float gap = 0;

  float EnvelopeLength() const { return attack + decay + hold + release; }
  float NoteLength(const Note& n) const { return n.seconds; }
  // With notes the envelope does not count towards the length: two notes of 0.1 and 0.3 give 0.4
  // whatever the attack and decay are.
  float PassLength() const {
    if (notes.empty()) return EnvelopeLength();
    float s = 0;
    for (auto& n : notes) s += n.seconds;
    return s;
  }
  // The gap lies between passes, not after the last: delay 0.5, three passes of 0.2 and a gap of
  // 0.1 give 0.5 + 0.6 + 0.2 = 1.3. This has to agree with the start times in Render, or the
  // buffer would cut off the tail.
  float End() const { return delay + repeat * PassLength() + (repeat - 1) * gap; }

  // Envelope at t seconds into a note.
  float Envelope(float t) const {
    // Each stage subtracts its length from t before the next is tested. A stage of length 0 is
    // passed over by its own comparison, so none of the divisions can be by zero. With attack
    // 0.01, decay 0.1 and sustain 0.5, t = 0.06 is halfway through the decay and gives 1 - 0.5 *
    // 0.5 = 0.75.
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    t -= attack;
    if (t < decay) return 1 + (sustain - 1) * (t / decay);
    t -= decay;
    if (t < hold) return sustain;
    t -= hold;
    if (t < release) return sustain * (1 - t / release);
    return 0;
  }
};

// Xorshift generator. A state of 0 would stay 0 for good, so the seed must be nonzero, which Hash
// guarantees. Next maps the 32-bit state onto -1..1.
struct Rng {
  uint32_t s;
  float Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s) / 2147483648.0f - 1.0f;
  }
};

// FNV-1a with the salt mixed into the start value, so that layers of one clip get different noise
// from the same name.
uint32_t Hash(const std::string& s, uint32_t salt) {
  uint32_t h = 2166136261u ^ salt;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h ? h : 1;
}

// Reads layer values and remembers the first failure. Later calls go on with defaults or clamped
// values, so callers need no check after each field but must test ok() before they use the result.
class Reader {
 public:
  explicit Reader(std::string* error) : error_(error) {}
  bool ok() const { return ok_; }
  void Fail(const std::string& what) {
    if (ok_ && error_) *error_ = what;
    ok_ = false;
  }
  float Num(const Json& j, const char* key, float def, float lo, float hi) {
    if (!j.contains(key)) return def;
    if (!j[key].is_number()) return Fail(std::string(key) + ": expected a number"), def;
    float v = j[key].get<float>();
    // Written as a negated test so that a NaN, for which both comparisons are false, also fails.
    if (!(v >= lo && v <= hi)) Fail(std::string(key) + ": " + std::to_string(v) + " is outside its range");
    return std::clamp(v, lo, hi);
  }
  // Leaves a and b as they were when the key is absent. Numbers beyond the limits are clamped here
  // without an error, unlike in Num.
  void Pair(const Json& j, const char* key, float& a, float& b, float hiA, float hiB) {
    if (!j.contains(key)) return;
    const Json& v = j[key];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      return Fail(std::string(key) + ": expected [depth, rate]");
    a = std::clamp(v[0].get<float>(), 0.f, hiA);
    b = std::clamp(v[1].get<float>(), 0.f, hiB);
  }

  Layer Read(const Json& j) {
    Layer l;
    static const char* kKeys[] = {"wave",  "freq",    "note",  "slide",   "vibrato", "tremolo", "noise",
                                  "duty",  "attack",  "decay", "sustain", "hold",    "release", "volume",
                                  "delay", "lowpass", "notes", "repeat",  "gap"};
    if (!j.is_object()) return Fail("a layer must be an object"), l;
    for (auto& item : j.items()) {
      const std::string& k = item.key();
      // An unknown key fails the clip, so a misspelt parameter is reported and not silently
      // replaced by its default.
      if (std::none_of(std::begin(kKeys), std::end(kKeys), [&k](const char* n) { return k == n; }))
        Fail("unknown layer key \"" + k + "\"");
    }
    if (j.contains("wave")) {
      static const std::pair<const char*, Wave> kWaves[] = {{"sine", Wave::Sine},
                                                            {"square", Wave::Square},
                                                            {"triangle", Wave::Triangle},
                                                            {"saw", Wave::Saw},
                                                            {"noise", Wave::Noise}};
      std::string w = j["wave"].is_string() ? j["wave"].get<std::string>() : "";
      bool found = false;
      for (auto& [n, wave] : kWaves)
        if (w == n) l.wave = wave, found = true;
      if (!found) Fail("wave: expected sine, square, triangle, saw or noise");
    }
    l.freq = Num(j, "freq", 440, 1, 20000);
    // A note takes precedence over freq. Twelve semitones double the frequency: 69 gives 440 Hz,
    // 57 gives 440 * 2^-1 = 220 Hz.
    if (j.contains("note")) l.freq = 440.f * std::pow(2.f, (Num(j, "note", 69, 0, 127) - 69) / 12.f);
    l.slide = Num(j, "slide", 0, -20, 20);
    Pair(j, "vibrato", l.vibDepth, l.vibRate, 24, 200);
    Pair(j, "tremolo", l.tremDepth, l.tremRate, 1, 200);
    l.noise = Num(j, "noise", 0, 0, 1);
    l.duty = Num(j, "duty", 0.5f, 0.01f, 0.99f);
    l.attack = Num(j, "attack", 0.005f, 0, kMaxSeconds);
    l.decay = Num(j, "decay", 0.1f, 0, kMaxSeconds);
    l.sustain = Num(j, "sustain", 0, 0, 1);
    l.hold = Num(j, "hold", 0, 0, kMaxSeconds);
    l.release = Num(j, "release", 0, 0, kMaxSeconds);
    l.volume = Num(j, "volume", 0.5f, 0, 1);
    l.delay = Num(j, "delay", 0, 0, kMaxSeconds);
    l.lowpass = Num(j, "lowpass", 0, 0, 20000);
    // A fraction is cut off, so 2.7 plays twice; the lower limit of 1 keeps at least one pass.
    l.repeat = static_cast<int>(Num(j, "repeat", 1, 1, 64));
    l.gap = Num(j, "gap", 0, 0, kMaxSeconds);
    if (j.contains("notes")) {
      const Json& n = j["notes"];
      if (!n.is_array() || n.empty()) return Fail("notes: expected a list of [semitones, seconds]"), l;
      for (auto& e : n) {
        if (!e.is_array() || e.size() != 2 || !(e[0].is_number() || e[0].is_null()) || !e[1].is_number() ||
            e[1].get<float>() <= 0 || e[1].get<float>() > kMaxSeconds) {
          Fail("notes: expected [semitones or null, seconds > 0], found " + JsonText(e));
          continue;
        }
        // A rest stores 0 semitones because asking a JSON null for a float would throw.
        l.notes.push_back({e[0].is_null(), e[0].is_null() ? 0 : e[0].get<float>(), e[1].get<float>()});
      }
    }
    // Sustain is a level, not a time, so a layer with sustain alone still has no length.
    if (l.PassLength() <= 0) Fail("the layer has no length (attack, decay, hold, release or notes)");
    return l;
  }

 private:
  std::string* error_;
  bool ok_ = true;
};

// Adds one layer to out, which must already be zeroed or hold earlier layers. Phase, held noise
// value and filter state live outside play and carry over from note to note, so a new note does
// not restart the waveform.
void Render(const Layer& l, int rate, Rng& rng, std::vector<float>& out) {
  double phase = 0;
  float held = rng.Next(), y = 0;
  // Coefficient of a one-pole low-pass filter: 1000 Hz at a rate of 48000 gives 1 - exp(-0.131),
  // about 0.12. A coefficient of 1 makes y equal to the input, which is how a cut-off of 0 turns
  // the filter off.
  const float a = l.lowpass > 0 ? 1 - std::exp(static_cast<float>(-kTau) * l.lowpass / rate) : 1;
  auto play = [&](size_t start, float semis, float seconds, bool useEnvelope) {
    size_t n = static_cast<size_t>(seconds * rate);
    float base = l.freq * std::pow(2.f, semis / 12.f);
    for (size_t i = 0; i < n && start + i < out.size(); ++i) {
      float t = static_cast<float>(i) / rate;
      float env = useEnvelope ? l.Envelope(t) : 1;
      // Once the attack is over, silent samples are skipped with phase, noise and filter standing
      // still. The test on t lets the first sample of an attack through, where the envelope is
      // also 0.
      if (env <= 0 && t > l.attack) continue;
      float vib = l.vibDepth > 0 ? l.vibDepth / 12.f * std::sin(static_cast<float>(kTau) * l.vibRate * t) : 0;
      // The exponent is in octaves, hence the division of the vibrato's semitones by 12. A slide
      // of 2.5 at 0.18 seconds is 0.45 octaves, which takes 220 Hz to about 300 Hz.
      float f = std::clamp(base * std::exp2(l.slide * t + vib), 1.f, 20000.f);
      phase += f / rate;
      bool wrapped = phase >= 1;
      // Taking off the whole part, not just 1, matters at low sample rates: 20000 Hz at a rate of
      // 4000 advances five periods in one sample.
      phase -= std::floor(phase);
      float p = static_cast<float>(phase), v = 0;
      switch (l.wave) {
        case Wave::Sine:
          v = std::sin(static_cast<float>(kTau) * p);
          break;
        case Wave::Square:
          v = p < l.duty ? 1.f : -1.f;
          break;
        case Wave::Triangle:
          v = 4 * std::fabs(p - 0.5f) - 1;
          break;
        case Wave::Saw:
          v = 2 * p - 1;
          break;
        case Wave::Noise:
          if (wrapped) held = rng.Next();
          v = held;
          break;
      }
      if (l.noise > 0) v = v * (1 - l.noise) + rng.Next() * l.noise;
      y += a * (v - y);
      // Tremolo only lowers the level: a depth of 0.4 moves the factor between 0.6 and 1.
      float trem = l.tremDepth > 0
                       ? 1 - l.tremDepth * 0.5f * (1 + std::sin(static_cast<float>(kTau) * l.tremRate * t))
                       : 1;
      out[start + i] += y * env * trem * l.volume;
    }
  };
  for (int r = 0; r < l.repeat; ++r) {
    // Computed afresh from the pass number, so rounding in the running sum of note lengths does
    // not build up over the passes.
    float at = l.delay + r * (l.PassLength() + l.gap);
    if (l.notes.empty()) {
      play(static_cast<size_t>(at * rate), 0, l.EnvelopeLength(), true);
      continue;
    }
    for (const Note& n : l.notes) {
      if (!n.rest) {
        // Each note gets the envelope, squeezed into the note when the note is shorter.
        play(static_cast<size_t>(at * rate), n.semitones, n.seconds, true);
      }
      at += n.seconds;
    }
  }
}

}  // namespace

// Checks everything first, then measures, renders and normalises. Any failure returns null with
// the clip's name in front of the reason.
ClipPtr SynthesizeClip(const std::string& name, const Json& params, int sampleRate, std::string* error) {
  std::string err;
  Reader reader(&err);
  auto fail = [&](const std::string& why) -> ClipPtr {
    if (error) *error = name + ": " + why;
    return nullptr;
  };
  if (sampleRate < 4000 || sampleRate > 192000) return fail("unusable sample rate");
  if (!params.is_object() || !params.contains("layers") || !params["layers"].is_array() ||
      params["layers"].empty())
    return fail("expected {\"layers\": [...]}");
  for (auto& [k, v] : params.items())
    if (k != "layers" && k != "gain" && k != "loop") return fail("unknown key \"" + k + "\"");
  float gain = reader.Num(params, "gain", 1, 0, 1);
  std::vector<Layer> layers;
  for (auto& lj : params["layers"]) layers.push_back(reader.Read(lj));
  if (!reader.ok()) return fail(err);
  float seconds = 0;
  for (auto& l : layers) seconds = std::max(seconds, l.End());
  // Needed although each duration is already limited, since repeats, gaps and notes add up.
  if (seconds > kMaxSeconds) return fail("longer than " + std::to_string(int(kMaxSeconds)) + " seconds");
  auto clip = std::make_shared<ClipData>();
  clip->sampleRate = sampleRate;
  // Rounded up with one sample to spare, and zeroed because Render adds to what is there.
  clip->samples.assign(static_cast<size_t>(std::ceil(seconds * sampleRate)) + 1, 0.f);
  for (size_t i = 0; i < layers.size(); ++i) {
    // A generator for each layer keeps the noise of earlier layers unchanged when another is
    // appended.
    Rng rng{Hash(name, static_cast<uint32_t>(i))};
    Render(layers[i], sampleRate, rng, clip->samples);
  }
  float peak = 0;
  for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
  // Also keeps the division by peak below away from zero.
  if (peak <= 1e-6f) return fail("is silent");
  // With gain 0.5 and a peak of 1.8 the factor is 0.45 / 1.8 = 0.25. Layer volumes therefore set
  // the balance between layers, not the loudness of the clip.
  float k = 0.9f * gain / peak;
  for (float& s : clip->samples) s *= k;
  return clip;
}

std::map<std::string, ClipPtr> SynthesizeClips(const Json& doc, int sampleRate,
                                               std::vector<std::string>* errors) {
  std::map<std::string, ClipPtr> out;
  if (!doc.is_object() || !doc.contains("clips") || !doc["clips"].is_object()) {
    if (errors) errors->push_back("expected {\"clips\": {name: clip, ...}}");
    return out;
  }
  for (auto& [name, params] : doc["clips"].items()) {
    std::string err;
    if (ClipPtr c = SynthesizeClip(name, params, sampleRate, &err))
      out[name] = std::move(c);
    else if (errors)
      errors->push_back(err);
  }
  return out;
}

int LoadSynthClips(Engine& engine, MixerAudio& backend) {
  auto path = engine.content().dir() / "audio" / "clips.json";
  std::ifstream in(path);
  if (!in) {
    engine.log().Write(LogLevel::Error, "Audio: cannot read " + path.string());
    return 0;
  }
  // Exceptions are switched off here, so bad syntax comes back as a discarded value.
  Json doc = Json::parse(in, nullptr, false);
  if (doc.is_discarded()) {
    engine.log().Write(LogLevel::Error, "Audio: " + path.string() + " is not valid JSON");
    return 0;
  }
  std::vector<std::string> errors;
  // Clips are rendered at the mixer's own output rate.
  auto clips = SynthesizeClips(doc, backend.mixer().outputRate(), &errors);
  for (auto& e : errors) engine.log().Write(LogLevel::Error, "Audio: clip " + e);
  for (auto& [name, clip] : clips) backend.AddClip(name, clip);
  return static_cast<int>(clips.size());
}

}  // namespace bv
