/*
 * Composes music one bar at a time from a seed and reads track settings from JSON. ComposeBar
 * works out the bar's chord and its section's intensity, lets the parts append their events and
 * sorts them by onset. Random choices come from dice seeded by the track's seed and the place in
 * the track, so a bar comes out the same whenever it is asked for and needs no earlier bar.
 * ParseMusicTrack enforces the ranges that the composer divides and indexes by.
 */
#include "platform/audio/music_track.h"

#include <algorithm>
#include <cmath>

namespace bv {

using Json = nlohmann::json;

namespace {

// Folds one value into a running hash, so the order of the values matters. The shifts and the
// multiplication spread small differences, which gives neighbouring bars unrelated dice.
uint32_t Mix(uint32_t h, uint32_t v) {
  h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2);
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return h;
}

// A small random source fixed by the seed and where in the track it is asked.
struct Dice {
  uint32_t s;
  // The low bit is forced on because the xorshift in Next could not leave a state of zero.
  Dice(uint32_t seed, uint32_t a, uint32_t b = 0, uint32_t c = 0) : s(Mix(Mix(Mix(seed, a), b), c) | 1) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // Gives 0 to n - 1; n must be above zero.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  // Keeps 24 bits, which a float holds exactly, so the result stays below 1: Chance(1) is always
  // true and Chance(0) never.
  float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
  bool Chance(float p) { return Unit() < p; }
};

// The MIDI note of scale index i (0 = the tonic at root, 7 = an octave up).
int Pitch(const MusicTrack& t, int i) {
  // Rounds the octave down for negative indices too, where plain division would round towards
  // zero. Index -1 gives octave -1 and scale entry 6: with root 57 in minor that is 57 - 12 + 10 =
  // 55.
  int octave = i >= 0 ? i / 7 : -((-i + 6) / 7);
  return t.root + 12 * octave + t.scale[static_cast<size_t>(i - 7 * octave)];
}

bool IsChordTone(int index, int degree, bool sevenths) {
  // The distance above the chord's root, brought into 0..6 whatever the octave: index 8 over
  // degree 4 gives 4, the fifth.
  int d = ((index - degree) % 7 + 7) % 7;
  return d == 0 || d == 2 || d == 4 || (sevenths && d == 6);
}

struct Beat {
  int step;
  float steps;
};

// Lead rhythms of one bar: onsets and lengths in sixteenths.
const std::vector<std::vector<Beat>> kLeadRhythms = {
    {{0, 3}, {3, 1}, {4, 2}, {6, 2}, {8, 4}, {12, 4}},
    {{0, 2}, {2, 2}, {4, 4}, {10, 2}, {12, 4}},
    {{0, 6}, {6, 2}, {8, 2}, {10, 2}, {12, 4}},
    {{2, 2}, {4, 2}, {6, 2}, {8, 8}},
    {{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}},
    {{0, 8}, {8, 8}},
    {{0, 1}, {1, 1}, {2, 2}, {4, 3}, {7, 1}, {8, 4}, {12, 2}, {14, 2}},
    {{0, 3}, {3, 3}, {6, 2}, {8, 6}, {14, 2}},
};
// The closing bar of an answer: a held note.
const std::vector<Beat> kLeadCadence = {{0, 4}, {4, 12}};

// Works two octaves below the chord. At level 0 a single note lasts for the whole chord, so the
// chord's later bars add nothing.
void AddBass(const MusicTrack& t, int bar, int degree, int level, Dice& d, std::vector<MusicEvent>& out) {
  if (level == 0) {
    if (bar % t.chordBars == 0)
      out.push_back({0, 0, MusicPart::Bass, Pitch(t, degree) - 24, 16.f * t.chordBars, 0.6f});
    return;
  }
  const int root = Pitch(t, degree) - 24, fifth = Pitch(t, degree + 4) - 24;
  struct Hit {
    int step;
    float steps;
    int which;  // 0 root, 1 fifth, 2 octave
  };
  std::vector<Hit> hits;
  switch (t.drums) {
    case DrumStyle::Steady:
      hits = {{0, 4, 0}, {6, 2, 0}, {8, 4, 0}, {14, 2, 1}};
      break;
    case DrumStyle::Half:
      hits = {{0, 8, 0}, {10, 2, 1}, {12, 4, 0}};
      break;
    case DrumStyle::Drive:
      // Eighths on the root, with steps 6 and 14 jumping up an octave.
      for (int s = 0; s < 16; s += 2) hits.push_back({s, 2, s % 8 == 6 ? 2 : 0});
      break;
    case DrumStyle::Sparse:
      hits = {{0, 10, 0}, {12, 4, d.Chance(0.5f) ? 1 : 0}};
      break;
  }
  for (auto& h : hits) {
    int n = h.which == 0 ? root : h.which == 1 ? fifth : root + 12;
    // Now and then a later root turns into the fifth; the first beat keeps the root, so the chord
    // stays clear.
    if (h.which == 0 && h.step > 0 && d.Chance(0.15f)) n = fifth;
    float v = (h.step == 0 ? 1.f : 0.85f) * (0.92f + 0.08f * d.Unit());
    // Sounding for nine tenths of its length leaves a small gap before the next note.
    out.push_back({h.step, h.step % 2 ? t.swing : 0, MusicPart::Bass, n, h.steps * 0.9f, v});
  }
}

// Level 0 has no drums, level 1 hats and a soft kick, and from level 2 the style's whole pattern
// plays.
void AddDrums(const MusicTrack& t, int bar, int level, bool fill, Dice& d, std::vector<MusicEvent>& out) {
  if (level == 0) return;
  auto hit = [&](MusicPart p, int step, float v) {
    out.push_back({step, step % 2 ? t.swing : 0, p, 0, 1, v * (0.9f + 0.1f * d.Unit())});
  };
  const bool full = level >= 2;
  // Hats: eighths, sixteenths at the fullest.
  for (int s = 0; s < 16; ++s) {
    // Sixteenths need both level 3 and the drive style. The next line overrides this for sparse,
    // which plays only steps 2, 6, 10 and 14.
    bool on = level >= 3 && t.drums == DrumStyle::Drive ? true : s % 2 == 0;
    if (t.drums == DrumStyle::Sparse) on = s % 4 == 2;
    if (!on) continue;
    if (level >= 3 && s == 14 && t.drums != DrumStyle::Sparse)
      hit(MusicPart::OpenHat, s, 0.7f);
    else
      hit(MusicPart::Hat, s, s % 4 == 0 ? 0.8f : 0.55f);
  }
  if (!full) {
    // Drive gets this kick in every bar, the other styles in every second one.
    if (t.drums == DrumStyle::Drive || bar % 2 == 0) hit(MusicPart::Kick, 0, 0.7f);
    return;
  }
  switch (t.drums) {
    case DrumStyle::Steady:
      hit(MusicPart::Kick, 0, 1);
      hit(MusicPart::Kick, 8, 0.9f);
      if (d.Chance(0.4f)) hit(MusicPart::Kick, 10, 0.7f);
      hit(MusicPart::Snare, 4, 0.9f);
      // Left out in a fill bar, where the roll at the end already strikes this step.
      if (!fill) hit(MusicPart::Snare, 12, 0.9f);
      break;
    case DrumStyle::Half:
      hit(MusicPart::Kick, 0, 1);
      if (d.Chance(0.5f)) hit(MusicPart::Kick, 11, 0.7f);
      if (!fill) hit(MusicPart::Snare, 8, 0.95f);
      break;
    case DrumStyle::Drive:
      for (int s = 0; s < 16; s += 4) hit(MusicPart::Kick, s, s == 0 ? 1 : 0.85f);
      hit(MusicPart::Snare, 4, 0.9f);
      if (!fill) hit(MusicPart::Snare, 12, 0.9f);
      break;
    case DrumStyle::Sparse:
      hit(MusicPart::Kick, 0, 0.9f);
      if (!fill) hit(MusicPart::Snare, 12, 0.6f);
      break;
  }
  // A roll over the last four sixteenths that grows from 0.5 to 0.86 before the random factor.
  if (fill)
    for (int s = 12; s < 16; ++s) hit(MusicPart::Snare, s, 0.5f + 0.12f * static_cast<float>(s - 12));
}

// Silent at level 1. It rolls dice of its own instead of taking the bar's, so changes here leave
// the bass, drums and arpeggio as they are.
void AddLead(const MusicTrack& t, int bar, int degree, int level, std::vector<MusicEvent>& out) {
  if (level == 1) return;
  // Phrases are four bars long. Bars 1 and 5 are in phrases 0 and 1, which both halve to 0, so
  // they roll the same rhythm, while the notes differ because their dice are seeded by the bar.
  const int phrase = bar / 4, inPhrase = bar % 4;
  // The two phrases of a pair share their rhythm; the answer ends on a held note.
  Dice rhythmDice(t.seed, 101, static_cast<uint32_t>(phrase / 2), static_cast<uint32_t>(inPhrase));
  const bool answer = phrase % 2 == 1;
  const std::vector<Beat>& rhythm =
      answer && inPhrase == 3
          ? kLeadCadence
          : kLeadRhythms[static_cast<size_t>(rhythmDice.Below(static_cast<int>(kLeadRhythms.size())))];
  Dice d(t.seed, 202, static_cast<uint32_t>(bar));
  // A bar of rest now and then lets the lead breathe; the breakdown plays a thinner line.
  if (!answer && inPhrase == 3 && d.Chance(0.5f)) return;
  int index = 7 + degree + 2 * d.Below(3);  // a chord tone an octave above the key
  // Folds high starts down an octave: degree 6 with the chord's fifth gives 7 + 6 + 4 = 17, which
  // becomes 10.
  if (index > 14) index -= 7;
  float velocity = level == 0 ? 0.6f : 0.85f;
  for (size_t i = 0; i < rhythm.size(); ++i) {
    const Beat& b = rhythm[i];
    // The thin line keeps only the notes on steps 0 and 8; the others are skipped before they move
    // the melody.
    if (level == 0 && b.step % 8 != 0) continue;
    if (i > 0) {
      // Mostly single scale steps with a few leaps, so the line tends to walk.
      static const int kMoves[] = {-2, -1, -1, 1, 1, 2, 0, 3, -3, 1};
      index += kMoves[d.Below(10)];
    }
    index = std::clamp(index, 4, 16);
    if (b.step % 8 == 0 || b.steps >= 4) {
      // Strong beats and long notes land on the chord.
      int best = index;
      // Searches outwards, trying below before above. On degree 0 without sevenths, index 6 fails,
      // then 5 fails and 7 fits. The result can lie one past the clamp, and the next note is
      // clamped again.
      for (int k = 0; k <= 3 && !IsChordTone(best, degree, t.sevenths); ++k)
        best = IsChordTone(index - k, degree, t.sevenths) ? index - k : index + k;
      index = best;
    }
    float steps = level == 0 ? std::max(b.steps, 6.f) : b.steps;
    out.push_back({b.step, b.step % 2 ? t.swing : 0, MusicPart::Lead, Pitch(t, index), steps * 0.95f,
                   velocity * (b.step % 4 == 0 ? 1.f : 0.85f)});
  }
}

// Plays only at levels 1 and 3. Sixteenths come with the drive style at level 1; at level 3 it
// keeps to eighths.
void AddArp(const MusicTrack& t, int degree, int level, Dice& d, std::vector<MusicEvent>& out) {
  if (level == 0 || level == 2) return;
  const int tones[] = {degree, degree + 2, degree + 4, degree + 7};
  const int every = level == 3 ? 2 : (t.drums == DrumStyle::Drive ? 1 : 2);
  const int shape = d.Below(3);  // up, up-down, skipping
  int k = 0;
  for (int s = 0; s < 16; s += every, ++k) {
    // Picks from the four tones: up gives 0 1 2 3, up-down 0 1 2 3 2 1, skipping 0 2 1 3, each
    // repeating through the bar.
    int pick = shape == 0 ? k % 4 : shape == 1 ? (k % 6 < 4 ? k % 6 : 6 - k % 6) : (k * 2) % 4 + (k / 2) % 2;
    pick = std::clamp(pick, 0, 3);
    float v = (level == 3 ? 0.6f : 0.85f) * (s % 4 == 0 ? 1.f : 0.8f);
    out.push_back({s, s % 2 ? t.swing : 0, MusicPart::Arp, Pitch(t, tones[pick]) + 12,
                   static_cast<float>(every) * 0.8f, v});
  }
}

}  // namespace

// Sections are eight bars. The first and last have level 1, every fourth one drops to 0 or 1, and
// the rest get 2 or 3. Sections wrap, so asking for the one after the last gives the first, as the
// loop will play it.
int SectionIntensity(const MusicTrack& t, int section) {
  // At least one section, so a track under eight bars does not divide by zero.
  const int sections = std::max(1, t.bars / 8);
  section = ((section % sections) + sections) % sections;
  if (section == 0 || section == sections - 1) return 1;
  Dice d(t.seed, 303, static_cast<uint32_t>(section));
  if (section % 4 == 3) return d.Chance(0.6f) ? 0 : 1;
  return 2 + d.Below(2);
}

// Replaces what was in out. The bar wraps both ways, so -1 is the last bar; a track without bars
// or chords gives no events.
void ComposeBar(const MusicTrack& t, int bar, std::vector<MusicEvent>& out) {
  out.clear();
  if (t.bars <= 0 || t.progression.empty()) return;
  bar = ((bar % t.bars) + t.bars) % t.bars;
  // With two bars per chord and four chords, bar 5 gives 5 / 2 = 2, the third chord.
  const int chord = (bar / t.chordBars) % static_cast<int>(t.progression.size());
  const int degree = t.progression[static_cast<size_t>(chord)] - 1;
  const int section = bar / 8;
  const int level = SectionIntensity(t, section);
  // A fill closes a section only when the next one has another intensity.
  const bool fill = bar % 8 == 7 && SectionIntensity(t, section + 1) != level;
  // Bass, drums and arpeggio draw from these dice in turn, so an added or removed roll, or another
  // order of the calls, changes what the later parts play.
  Dice d(t.seed, 404, static_cast<uint32_t>(bar));

  if (bar % t.chordBars == 0) {
    // Close voicing around the tonic, so chords move by small steps.
    int n = t.sevenths ? 4 : 3;
    for (int i = 0; i < n; ++i) {
      // The tones are folded into root - 3 to root + 9. In major on root 57, the chord on the
      // fifth degree is 64, 68, 71 and becomes 64, 56, 59.
      int p = Pitch(t, degree + 2 * i);
      while (p >= t.root + 10) p -= 12;
      while (p < t.root - 3) p += 12;
      // Released half a step before the next chord is due.
      out.push_back({0, 0, MusicPart::Pad, p, 16.f * t.chordBars - 0.5f, level == 0 ? 0.85f : 0.7f});
    }
  }
  AddBass(t, bar, degree, level, d, out);
  AddDrums(t, bar, level, fill, d, out);
  AddLead(t, bar, degree, level, out);
  AddArp(t, degree, level, d, out);
  // The player triggers events in list order, so they must be sorted with the swing included.
  // Being stable, the sort keeps the parts' order where onsets are equal.
  std::stable_sort(out.begin(), out.end(), [](const MusicEvent& a, const MusicEvent& b) {
    return a.step + a.offset < b.step + b.offset;
  });
}

namespace {

// Reads settings with a fallback. A bad value records an error and returns the default, so reading
// runs on to the end and one check of ok() covers it; only the first error is kept.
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
    // Written as a negated test so that a value that is not a number fails as well.
    if (!(v >= lo && v <= hi))
      return Fail(std::string(key) + ": " + std::to_string(v) + " is outside its range"), def;
    return v;
  }
  int Int(const Json& j, const char* key, int def, int lo, int hi) {
    if (!j.contains(key)) return def;
    if (!j[key].is_number_integer()) return Fail(std::string(key) + ": expected a whole number"), def;
    // Read wide and checked before narrowing, so a large number cannot wrap into the range.
    long long v = j[key].get<long long>();
    if (v < lo || v > hi)
      return Fail(std::string(key) + ": " + std::to_string(v) + " is outside its range"), def;
    return static_cast<int>(v);
  }
  template <typename E, size_t N>
  E Choice(const Json& j, const char* key, E def, const std::pair<const char*, E> (&names)[N]) {
    if (!j.contains(key)) return def;
    if (j[key].is_string())
      for (auto& [n, e] : names)
        if (j[key].get<std::string>() == n) return e;
    Fail(std::string(key) + ": not one of its names");
    return def;
  }

 private:
  std::string* error_;
  bool ok_ = true;
};

constexpr std::pair<const char*, MusicWave> kWaves[] = {{"sine", MusicWave::Sine},
                                                        {"triangle", MusicWave::Triangle},
                                                        {"square", MusicWave::Square},
                                                        {"saw", MusicWave::Saw}};
constexpr std::pair<const char*, DrumStyle> kStyles[] = {{"steady", DrumStyle::Steady},
                                                         {"half", DrumStyle::Half},
                                                         {"drive", DrumStyle::Drive},
                                                         {"sparse", DrumStyle::Sparse}};
using Scale = std::array<int, 7>;
constexpr std::pair<const char*, Scale> kScales[] = {
    {"major", {0, 2, 4, 5, 7, 9, 11}},    {"minor", {0, 2, 3, 5, 7, 8, 10}},
    {"dorian", {0, 2, 3, 5, 7, 9, 10}},   {"mixolydian", {0, 2, 4, 5, 7, 9, 10}},
    {"phrygian", {0, 1, 3, 5, 7, 8, 10}}, {"lydian", {0, 2, 4, 6, 7, 9, 11}},
    {"harmonic", {0, 2, 3, 5, 7, 8, 11}}};

}  // namespace

// Writes to out only when the whole track is valid; on failure the message starts with the track's
// name.
bool ParseMusicTrack(const std::string& name, const Json& j, MusicTrack* out, std::string* error) {
  std::string err;
  Reader r(&err);
  auto fail = [&](const std::string& why) {
    if (error) *error = name + ": " + why;
    return false;
  };
  if (!j.is_object()) return fail("a track must be an object");
  static const char* kKeys[] = {"seed",      "tempo",     "root",      "scale",      "progression",
                                "chordBars", "bars",      "swing",     "brightness", "sevenths",
                                "drums",     "lead",      "arp",       "pad",        "padLevel",
                                "bassLevel", "drumLevel", "leadLevel", "arpLevel",   "gain"};
  // An unknown key is an error, so a misspelt setting does not quietly fall back to its default.
  for (auto& item : j.items())
    if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return item.key() == k; }))
      return fail("unknown key \"" + item.key() + "\"");
  MusicTrack t;
  t.name = name;
  t.seed = static_cast<uint32_t>(r.Int(j, "seed", 1, 0, 1 << 30));
  t.tempo = r.Num(j, "tempo", 100, 50, 180);
  t.root = r.Int(j, "root", 57, 36, 72);
  t.scale = r.Choice(j, "scale", t.scale, kScales);
  t.chordBars = r.Int(j, "chordBars", 1, 1, 4);
  // One, two and four divide the eight bars of a section; three would carry chords across its end.
  if (t.chordBars == 3) r.Fail("chordBars: 1, 2 or 4");
  t.bars = r.Int(j, "bars", 64, 8, 512);
  t.swing = r.Num(j, "swing", 0, 0, 0.5f);
  t.brightness = r.Num(j, "brightness", 0.5f, 0, 1);
  if (j.contains("sevenths")) {
    if (!j["sevenths"].is_boolean())
      r.Fail("sevenths: expected true or false");
    else
      t.sevenths = j["sevenths"].get<bool>();
  }
  t.drums = r.Choice(j, "drums", t.drums, kStyles);
  t.lead = r.Choice(j, "lead", t.lead, kWaves);
  t.arp = r.Choice(j, "arp", t.arp, kWaves);
  t.pad = r.Choice(j, "pad", t.pad, kWaves);
  t.padLevel = r.Num(j, "padLevel", t.padLevel, 0, 1);
  t.bassLevel = r.Num(j, "bassLevel", t.bassLevel, 0, 1);
  t.drumLevel = r.Num(j, "drumLevel", t.drumLevel, 0, 1);
  t.leadLevel = r.Num(j, "leadLevel", t.leadLevel, 0, 1);
  t.arpLevel = r.Num(j, "arpLevel", t.arpLevel, 0, 1);
  t.gain = r.Num(j, "gain", t.gain, 0, 1);
  if (j.contains("progression")) {
    const Json& p = j["progression"];
    if (!p.is_array() || p.empty() || p.size() > 16) {
      r.Fail("progression: expected 1 to 16 scale degrees");
    } else {
      t.progression.clear();
      for (auto& v : p) {
        // Degrees count from 1 here, and ComposeBar subtracts one to index the scale.
        if (!v.is_number_integer() || v.get<int>() < 1 || v.get<int>() > 7) {
          r.Fail("progression: degrees are 1 to 7");
          break;
        }
        t.progression.push_back(v.get<int>());
      }
    }
  }
  // Stops before the checks below, which work with the values just read.
  if (!r.ok()) return fail(err);
  const int cycle = static_cast<int>(t.progression.size()) * t.chordBars;
  // Whole sections and whole progressions must fit, so the loop returns to the first chord on
  // time: four chords of two bars make a cycle of 8 and fit 64 bars, three chords of one bar do
  // not.
  if (t.bars % 8 != 0 || t.bars % cycle != 0)
    return fail("bars: " + std::to_string(t.bars) + " is not a multiple of 8 and of the progression (" +
                std::to_string(cycle) + " bars)");
  if (t.seconds() < 60 || t.seconds() > 600)
    return fail("lasts " + std::to_string(int(t.seconds())) + " s, not 60..600");
  *out = std::move(t);
  return true;
}

// One bad track adds an error and the others are still returned. With a wrong outer shape the
// result is empty.
std::map<std::string, MusicTrack> ParseMusicTracks(const Json& doc, std::vector<std::string>* errors) {
  std::map<std::string, MusicTrack> out;
  if (!doc.is_object() || !doc.contains("tracks") || !doc["tracks"].is_object()) {
    static const std::string kExpected = "expected {\"tracks\": {name: track, ...}}";
    if (errors) errors->push_back(kExpected);
    return out;
  }
  for (auto& [name, j] : doc["tracks"].items()) {
    MusicTrack t;
    std::string err;
    if (ParseMusicTrack(name, j, &t, &err))
      out[name] = std::move(t);
    else if (errors)
      errors->push_back(err);
  }
  return out;
}

}  // namespace bv
