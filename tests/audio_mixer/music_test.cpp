// The music tracks: what data/audio/music.json holds, how a track is read, and the stream that
// plays one (continuous across its return to the start, at a sane level, not a short loop).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "platform/audio/mixer.h"
#include "platform/audio/music_stream.h"

namespace bv {
namespace {

using Json = nlohmann::json;

std::map<std::string, MusicTrack> ShippedTracks(std::vector<std::string>* errors) {
  std::ifstream in(std::string(BV_CONTENT_DIR) + "/audio/music.json");
  Json doc = Json::parse(in, nullptr, false);
  EXPECT_FALSE(doc.is_discarded());
  return ParseMusicTracks(doc, errors);
}

TEST(MusicTracks, TheMenusAndEveryLevelThemeHaveATrackOfAFewMinutes) {
  std::vector<std::string> errors;
  auto tracks = ShippedTracks(&errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  for (const char* name : {"menu", "alpine", "dunes", "tower", "chasm", "rooftops", "caverns", "icepeaks",
                           "canopy", "volcano", "skyfort"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(tracks.count(name));
    EXPECT_GE(tracks[name].seconds(), 150);
    EXPECT_LE(tracks[name].seconds(), 300);
  }
}

TEST(MusicTracks, BadParametersAreRefusedWithTheReason) {
  struct Case {
    Json track;
    const char* reason;
  } const cases[] = {
      {{{"tempo", 40}}, "tempo"},
      {{{"tempo", "fast"}}, "tempo"},
      {{{"root", 100}}, "root"},
      {{{"scale", "blues"}}, "scale"},
      {{{"progression", {1, 8}}}, "progression"},
      {{{"progression", Json::array()}}, "progression"},
      {{{"bars", 60}, {"progression", {1, 4}}}, "bars"},     // not a multiple of 8
      {{{"bars", 64}, {"progression", {1, 4, 5}}}, "bars"},  // not a multiple of 3
      {{{"bars", 16}, {"tempo", 180}}, "lasts"},             // far too short
      {{{"chordBars", 3}}, "chordBars"},
      {{{"drums", "jazz"}}, "drums"},
      {{{"lead", "organ"}}, "lead"},
      {{{"padLevel", 2}}, "padLevel"},
      {{{"sevenths", 1}}, "sevenths"},
      {{{"loop", true}}, "unknown key"},
      {Json::array(), "object"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.track.dump());
    MusicTrack t;
    std::string err;
    EXPECT_FALSE(ParseMusicTrack("x", c.track, &t, &err));
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(err.rfind("x: ", 0), 0u) << err;
  }
  std::vector<std::string> errors;
  auto some = ParseMusicTracks({{"tracks", {{"good", Json::object()}, {"bad", {{"tempo", 1}}}}}}, &errors);
  EXPECT_EQ(some.size(), 1u);
  EXPECT_EQ(errors.size(), 1u);
}

// Renders frames of a stream in blocks of an audio device's size.
std::vector<float> RenderFrames(MusicStream& s, int64_t frames, int block = 512) {
  std::vector<float> out(static_cast<size_t>(frames));
  for (int64_t at = 0; at < frames; at += block)
    s.Render(out.data() + at, static_cast<int>(std::min<int64_t>(block, frames - at)));
  return out;
}

float Rms(const std::vector<float>& x, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
  return static_cast<float>(std::sqrt(sum / double(to - from)));
}

// The whole pass of every track and on over its end: the samples at the return to the start move
// no more than the music does anywhere else, and the sound does not drop out there.
TEST(MusicStream, EveryTrackRunsOnAcrossItsEndWithoutAJump) {
  constexpr int kRate = 11025;
  auto tracks = ShippedTracks(nullptr);
  ASSERT_FALSE(tracks.empty());
  for (auto& [name, track] : tracks) {
    SCOPED_TRACE(name);
    MusicStream s(track, kRate);
    const int64_t len = s.lengthFrames();
    EXPECT_NEAR(double(len) / kRate, track.seconds(), 0.5);
    // In blocks, watching the voices: none is ever taken from a sounding note (that would click).
    std::vector<float> x(static_cast<size_t>(len + kRate));
    int most = 0;
    for (int64_t at = 0; at < int64_t(x.size()); at += 512) {
      s.Render(x.data() + at, static_cast<int>(std::min<int64_t>(512, int64_t(x.size()) - at)));
      most = std::max(most, s.activeVoices());
    }
    EXPECT_LT(most, MusicStream::kMaxVoices);
    EXPECT_EQ(s.position(), kRate);  // the second pass is one second in
    const size_t w = static_cast<size_t>(len);
    std::vector<float> d;
    for (size_t i = 1; i < w; ++i) d.push_back(std::fabs(x[i] - x[i - 1]));
    std::nth_element(d.begin(), d.begin() + d.size() * 999 / 1000, d.end());
    const float usual = d[d.size() * 999 / 1000];
    float atWrap = 0;
    for (size_t i = w - 2; i <= w + 2; ++i) atWrap = std::max(atWrap, std::fabs(x[i] - x[i - 1]));
    EXPECT_LE(atWrap, usual) << "step at the wrap " << atWrap << ", 99.9% of steps below " << usual;
    const float before = Rms(x, w - kRate / 2, w), after = Rms(x, w, w + kRate / 2);
    EXPECT_GT(after, 0.4f * before);
    EXPECT_GT(before, 0.4f * after);
    // Peaks stay inside the range; the level sits between a whisper and a wall.
    float peak = 0;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 1.0f);
    const float level = Rms(x, 0, w);
    EXPECT_GT(level, 0.04f);
    EXPECT_LT(level, 0.35f);
  }
}

// A new start plays the very same music: the arrangement comes from the seed alone.
TEST(MusicStream, TheSameTrackSoundsTheSameAndAnotherSeedDiffers) {
  auto tracks = ShippedTracks(nullptr);
  MusicTrack t = tracks.at("menu");
  MusicStream a(t, 8000), b(t, 8000);
  EXPECT_EQ(RenderFrames(a, 8000 * 20), RenderFrames(b, 8000 * 20, 333));
  t.seed += 1;
  MusicStream c(t, 8000);
  MusicStream a2(tracks.at("menu"), 8000);
  EXPECT_NE(RenderFrames(a2, 8000 * 40), RenderFrames(c, 8000 * 40));
}

// Minutes of music, not a few bars looped: most bars of a track are composed unlike any other.
TEST(MusicStream, BarsRarelyRepeatWithinAPass) {
  auto tracks = ShippedTracks(nullptr);
  for (auto& [name, track] : tracks) {
    SCOPED_TRACE(name);
    std::set<std::string> distinct;
    std::vector<MusicEvent> ev;
    for (int b = 0; b < track.bars; ++b) {
      ComposeBar(track, b, ev);
      std::string key;
      for (auto& e : ev)
        key +=
            std::to_string(int(e.part)) + ":" + std::to_string(e.step) + ":" + std::to_string(e.note) + ",";
      distinct.insert(key);
      for (auto& e : ev) {
        EXPECT_GE(e.step, 0);
        EXPECT_LT(e.step, 16);
      }
    }
    EXPECT_GE(distinct.size(), size_t(track.bars) * 6 / 10);
    // The light sections at both ends meet at the return to the start.
    EXPECT_EQ(SectionIntensity(track, 0), SectionIntensity(track, track.bars / 8 - 1));
  }
}

// In the mixer a stream's gain glides across a block instead of jumping, and a muted stream goes on.
TEST(MusicStream, TheMixerGlidesItsGainAndKeepsItGoingWhenMuted) {
  struct One : AudioStream {
    int64_t rendered = 0;
    void Render(float* out, int frames) override {
      std::fill(out, out + frames, 1.f);
      rendered += frames;
    }
  };
  Mixer m(1000);
  int ch = m.OpenChannel();
  auto s = std::make_shared<One>();
  m.Set(ch, {1, 1, false, false});
  m.PlayStream(ch, s);
  std::vector<float> out(100);
  m.Mix(out.data(), 100, 1);
  EXPECT_FLOAT_EQ(out[0], 1);
  m.Set(ch, {0.5f, 1, false, false});
  m.Mix(out.data(), 100, 1);
  for (size_t i = 1; i < out.size(); ++i) EXPECT_LT(out[i], out[i - 1]);
  EXPECT_NEAR(out.back(), 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(m.StreamGain(ch), 0.5f);
  m.Set(ch, {0.5f, 1, true, false});
  m.Mix(out.data(), 100, 1);
  m.Mix(out.data(), 100, 1);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }));
  m.Advance(50);
  EXPECT_EQ(s->rendered, 450);
  EXPECT_TRUE(m.IsPlaying(ch));
  m.Stop(ch);
  EXPECT_FALSE(m.IsPlaying(ch));
  EXPECT_EQ(m.StreamGain(ch), 0);
}

}  // namespace
}  // namespace bv
