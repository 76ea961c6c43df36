// The synthesised clips of data/audio/clips.json against the names the game asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "platform/audio/synth.h"

namespace bv {
namespace {

using Json = nlohmann::json;

// Parsing runs with exceptions off, so a missing or malformed file comes back as a discarded
// value; a caller that goes on to index into it has to check is_discarded() first.
Json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return Json::parse(in, nullptr, false);
}

// The clips are synthesised once, on the first call, and shared by the GameClips tests, since
// building the whole set at 44100 Hz for each test would be repeated work.
const std::map<std::string, ClipPtr>& GameClips() {
  static const std::map<std::string, ClipPtr> clips = [] {
    std::vector<std::string> errors;
    auto c = SynthesizeClips(ReadJson(std::string(BV_CONTENT_DIR) + "/audio/clips.json"), 44100, &errors);
    // Synthesis errors are reported as failures of whichever test calls this first; later calls
    // reuse the map and stay quiet.
    for (auto& e : errors) ADD_FAILURE() << e;
    return c;
  }();
  return clips;
}

TEST(GameClips, EverySoundAndMusicNameHasAClip) {
  // The sound list and the music list of the sound table.
  const std::set<std::string> names = {
      "break",        "click",      "click2", "collect", "cring",  "daraha", "jumpp",    "kurogane",
      "palu",         "respawn",    "shot",   "sken",    "spell",  "wink",   "wus",      "asap",
      "bigneji",      "bom",        "buble",  "chidori", "death",  "eagle",  "electric", "evil",
      "fart4",        "fire",       "flap",   "gunshot", "hitt",   "hurt",   "ice",      "ice2",
      "kaki",         "mengerikan", "mudi",   "naga",    "nagam",  "pasir",  "potion",   "power",
      "rasen",        "retak1",     "retak2", "roar",    "shots",  "sinra",  "slash",    "snakes",
      "spertipedang", "splash",     "swing",  "swords",  "waves1", "waves2", "waves3",   "welect",
      "wind",         "woy",        "aura",   "fly"};
  // A set drops duplicates, so this also catches a name typed twice above: 58 + 4 - 2 = 60.
  ASSERT_EQ(names.size(), 60u);  // 58 sounds and 4 music names, two of them in both lists
  for (auto& n : names) EXPECT_TRUE(GameClips().count(n)) << n;

  // And whatever the sound table in the templates names.
  Json table = ReadJson(std::string(BV_CONTENT_DIR) + "/templates/AudioManager.json");
  ASSERT_FALSE(table.is_discarded());
  int checked = 0;
  for (auto& c : table["components"])
    for (const char* list : {"sounds", "bgms"})
      if (c.contains(list))
        for (auto& e : c[list]) {
          // A name missing from the clips fails with the whole table entry printed, and the loop
          // goes on to list the others.
          EXPECT_TRUE(GameClips().count(e["clip"]["name"].get<std::string>())) << e.dump();
          ++checked;
        }
  // Entries are counted, not distinct names, so the two shared by both lists count twice: 58 + 4 =
  // 62. Without this floor, a template whose lists were missing or renamed would pass with nothing
  // checked.
  EXPECT_GE(checked, 62);
}

// Checks each clip's level and length, and that no two clips have identical samples. Only an exact
// match counts as a duplicate; clips that merely sound alike pass.
TEST(GameClips, ClipsAreDistinctAudibleAndSized) {
  std::set<std::vector<float>> seen;
  for (auto& [name, c] : GameClips()) {
    ASSERT_TRUE(c) << name;
    EXPECT_TRUE(seen.insert(c->samples).second) << name << " sounds like another clip";
    float peak = 0;
    double energy = 0;
    // Tracks the largest absolute sample and the sum of squares in one pass; the sum divided by
    // the sample count, then rooted, is the RMS level tested below.
    for (float s : c->samples) peak = std::max(peak, std::fabs(s)), energy += s * s;
    // The extra 0.0001 leaves room for float rounding around a peak of 0.9.
    EXPECT_LE(peak, 0.9001f) << name;
    EXPECT_GE(peak, 0.4f) << name;
    // Peak alone would accept a single spike in silence; the RMS floor demands sound over the
    // clip's length.
    EXPECT_GT(std::sqrt(energy / c->samples.size()), 0.01) << name;
    EXPECT_LE(c->seconds(), 8) << name;
  }
  // Music loops last; interface clicks are short.
  for (auto* n : {"aura", "fly", "palu", "sken"}) EXPECT_GE(GameClips().at(n)->seconds(), 1.5) << n;
  for (auto* n : {"click", "click2"}) EXPECT_LE(GameClips().at(n)->seconds(), 0.1) << n;
}

// Noise is the wave where a random source could differ between runs, so two builds from the same
// data must match sample for sample.
TEST(Synth, SameDataSameSamples) {
  Json p = Json::parse(R"({"layers": [{"wave": "noise", "freq": 3000, "decay": 0.05}]})");
  std::string err;
  auto a = SynthesizeClip("n", p, 8000, &err), b = SynthesizeClip("n", p, 8000, &err);
  ASSERT_TRUE(a && b) << err;
  EXPECT_EQ(a->samples, b->samples);
  EXPECT_NEAR(a->seconds(), 0.055, 0.001);  // attack 0.005 by default + decay
}

// A layer's length is the sum of its timed parts, and each case isolates one rule.
TEST(Synth, NotesRepeatsAndDelaysSetTheLength) {
  // Envelope: 0.1 + 0.2 + 0.3 + 0.4 = 1.0, with sustain adding no time. Notes: 0.25 + 0.25 + 0.5 =
  // 1.0, where the null note still takes its time and the 0.2 decay does not shorten the last one.
  // Repeats: 3 x 0.1 plus two gaps of 0.05 = 0.4, with no gap after the last. Delay: 0.5 + 0.1 =
  // 0.6.
  struct Case {
    const char* layer;
    double seconds;
  } const cases[] = {
      {R"({"attack": 0.1, "decay": 0.2, "hold": 0.3, "release": 0.4, "sustain": 0.5})", 1.0},
      {R"({"notes": [[0, 0.25], [null, 0.25], [7, 0.5]], "decay": 0.2})", 1.0},
      {R"({"decay": 0.1, "attack": 0, "repeat": 3, "gap": 0.05})", 0.4},
      {R"({"decay": 0.1, "attack": 0, "delay": 0.5})", 0.6},
  };
  for (auto& c : cases) {
    std::string err;
    auto clip = SynthesizeClip("x", Json{{"layers", {Json::parse(c.layer)}}}, 10000, &err);
    ASSERT_TRUE(clip) << c.layer << ": " << err;
    EXPECT_NEAR(clip->seconds(), c.seconds, 0.001) << c.layer;
  }
}

TEST(Synth, BadParametersAreRefusedWithAReason) {
  // Each reason is a fragment of the expected message, so the rest of the wording can change
  // without breaking the case.
  struct Case {
    const char* params;
    const char* reason;
  } const cases[] = {
      {R"({"layers": []})", "expected {\"layers\""},
      {R"({"layers": [{"wave": "organ"}]})", "wave: expected"},
      {R"({"layers": [{"freq": "high"}]})", "freq: expected a number"},
      {R"({"layers": [{"freq": 50000}]})", "outside its range"},
      {R"({"layers": [{"wobble": 1}]})", "unknown layer key \"wobble\""},
      {R"({"layers": [{"volume": 0}]})", "is silent"},
      {R"({"layers": [{"attack": 0, "decay": 0}]})", "no length"},
      {R"({"layers": [{"notes": [[0, -1]]}]})", "notes: expected"},
      {R"({"layers": [{"hold": 15, "delay": 10}]})", "longer than"},
      {R"({"layers": [{}], "tempo": 3})", "unknown key \"tempo\""},
  };
  for (auto& c : cases) {
    std::string err;
    // Refusal has two halves: a null clip and a message naming the cause.
    EXPECT_EQ(SynthesizeClip("bad", Json::parse(c.params), 8000, &err), nullptr) << c.params;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.params << " -> " << err;
  }
  // One bad clip must not cost the others: "ok" is still built, its empty layer running on
  // defaults, while "bad" yields one error that starts with its name.
  std::vector<std::string> errors;
  auto some = SynthesizeClips(Json::parse(R"({"clips": {"ok": {"layers": [{}]}, "bad": {"layers": 1}}})"),
                              8000, &errors);
  EXPECT_EQ(some.size(), 1u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("bad: ", 0), 0u);
}

}  // namespace
}  // namespace bv
