/*
 * Drives the mixer directly with small synthetic clips, with no engine or audio device. A test
 * opens a channel, applies its settings, starts a clip and then pulls frames with Mix, or skips
 * them with Advance, and checks the samples or how long the channel reports that it is playing.
 * Most clips are made at 1000 Hz for a 1000 Hz mixer, so at pitch 1 one clip sample is one output
 * frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audio/mixer.h"

namespace bv {
namespace {

ClipPtr Constant(float v, size_t n, int rate = 1000) {
  auto c = std::make_shared<ClipData>();
  c->samples.assign(n, v);
  c->sampleRate = rate;
  return c;
}

// Rises from 0 in steps of 1/n and stops just short of 1, so a sample's value tells its position:
// in a ramp of 100, the value 0.01 is sample 1.
ClipPtr Ramp(size_t n, int rate = 1000) {
  auto c = std::make_shared<ClipData>();
  for (size_t i = 0; i < n; ++i) c->samples.push_back(float(i) / float(n));
  c->sampleRate = rate;
  return c;
}

// Frames mixed until the channel stops (bounded).
int FramesUntilSilent(Mixer& m, int ch, int block = 10) {
  // Counts whole blocks, so the result is rounded up to a multiple of the block size. The bound
  // ends the loop for a channel that never stops, such as a looping one.
  std::vector<float> out(static_cast<size_t>(block));
  int frames = 0;
  while (m.IsPlaying(ch) && frames < 100000) {
    m.Mix(out.data(), block, 1);
    frames += block;
  }
  return frames;
}

// The gain is volume x listener x scale, as in 0.8 x 1 x 0.5 = 0.4. Volumes outside 0 to 1 are
// clamped, and mute or a NaN volume gives 0, so a bad value cannot spread NaN into the mix.
TEST(Mixer, GainMultipliesVolumeListenerAndScale) {
  struct Case {
    float volume, listener, scale;
    bool mute;
    float gain;
  } const cases[] = {
      {1, 1, 1, false, 1},
      {0.5f, 0.5f, 1, false, 0.25f},
      {0.8f, 1, 0.5f, false, 0.4f},
      {1, 1, 1, true, 0},
      {1.5f, 1, 1, false, 1},
      {-0.2f, 1, 1, false, 0},
      {1, 2, 1, false, 1},
      {0.5f, 0, 1, false, 0},
      {std::numeric_limits<float>::quiet_NaN(), 1, 1, false, 0},
  };
  for (auto& c : cases) {
    ChannelSettings s;
    s.volume = c.volume;
    s.mute = c.mute;
    EXPECT_FLOAT_EQ(Mixer::Gain(s, c.listener, c.scale), c.gain) << c.volume << " " << c.listener;
  }
}

// The step is how many clip samples one output frame moves on: pitch x clip rate / output rate, as
// in 1.5 x 2000 / 1000 = 3. At step 3 the 1000 samples need 334 frames, which the blocks of 10
// round up to 340.
TEST(Mixer, PitchResamplesAndSetsTheLength) {
  struct Case {
    float pitch;
    int clipRate, outRate;
    double step;
    int frames;  // a 1000-sample clip lasts this many output frames
  } const cases[] = {
      {1, 1000, 1000, 1, 1000},  {2, 1000, 1000, 2, 500},    {0.5f, 1000, 1000, 0.5, 2000},
      {1, 500, 1000, 0.5, 2000}, {1.5f, 2000, 1000, 3, 340}, {9, 1000, 1000, 3, 340},  // clamped to 3
  };
  for (auto& c : cases) {
    Mixer m(c.outRate);
    EXPECT_DOUBLE_EQ(m.Step(c.pitch, c.clipRate), c.step) << c.pitch;
    int ch = m.OpenChannel();
    ChannelSettings s;
    s.pitch = c.pitch;
    m.Set(ch, s);
    m.Play(ch, Constant(0.1f, 1000, c.clipRate));
    EXPECT_EQ(FramesUntilSilent(m, ch), c.frames) << c.pitch << " " << c.clipRate;
  }
  Mixer m(1000);
  // A negative pitch gives a step of 0; it does not play backwards.
  EXPECT_EQ(m.Step(-1, 1000), 0);
}

TEST(Mixer, OutputIsTheScaledInterpolatedClipOnEveryChannel) {
  Mixer m(1000);
  m.SetListenerVolume(0.5f);
  int ch = m.OpenChannel();
  ChannelSettings s;
  s.volume = 0.5f;
  s.pitch = 0.5f;
  m.Set(ch, s);
  // At half speed the read positions are 0, 0.5, 1 and 1.5, so every second frame falls between
  // two samples and must be interpolated: frame 1 is 0.005, times the gain of 0.25.
  m.Play(ch, Ramp(100));
  std::vector<float> out(8);
  m.Mix(out.data(), 4, 2);
  const float expected[] = {0, 0.005f, 0.01f, 0.015f};  // ramp of 0.01 per sample, half speed, x0.25
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(out[i * 2], expected[i] * 0.25f, 1e-6) << i;
    // The output is interleaved, with the same value in both channels of a frame.
    EXPECT_EQ(out[i * 2], out[i * 2 + 1]);
  }
}

TEST(Mixer, LoopStopRestartAndOneShots) {
  Mixer m(1000);
  int ch = m.OpenChannel();
  ChannelSettings s;
  s.loop = true;
  m.Set(ch, s);
  m.Play(ch, Constant(0.2f, 50));
  std::vector<float> out(1000);
  m.Mix(out.data(), 1000, 1);
  EXPECT_TRUE(m.IsPlaying(ch));
  EXPECT_FLOAT_EQ(out[999], 0.2f);  // still sounding after 20 passes

  m.PlayOneShot(ch, Constant(0.3f, 10), 0.5f);
  m.Mix(out.data(), 5, 1);
  // The one-shot adds to the loop instead of replacing it: 0.2 + 0.3 x 0.5 = 0.35.
  EXPECT_FLOAT_EQ(out[0], 0.35f);
  m.Stop(ch);
  EXPECT_FALSE(m.IsPlaying(ch));
  m.Mix(out.data(), 5, 1);
  // Five of the one-shot's ten samples were left, so silence here shows that Stop ends one-shots
  // along with the main clip, and that Mix overwrites the buffer rather than adding to it.
  EXPECT_EQ(out[0], 0);

  // Play restarts from the first sample.
  s.loop = false;
  m.Set(ch, s);
  m.Play(ch, Ramp(100));
  m.Mix(out.data(), 50, 1);
  m.Play(ch, Ramp(100));
  m.Mix(out.data(), 2, 1);
  // Sample 1 of the ramp; had the second Play carried on from the first, this would be about 0.51.
  EXPECT_FLOAT_EQ(out[1], 0.01f);

  // A one-shot alone keeps the channel playing until it ends.
  m.Stop(ch);
  m.PlayOneShot(ch, Constant(0.3f, 20), 1);
  EXPECT_TRUE(m.IsPlaying(ch));
  EXPECT_EQ(FramesUntilSilent(m, ch), 20);
  // Playing a null clip is accepted and leaves the channel stopped.
  m.Play(ch, nullptr);
  EXPECT_FALSE(m.IsPlaying(ch));
}

TEST(Mixer, MutedChannelsPlaySilentlyForTheSameTime) {
  Mixer m(1000);
  int ch = m.OpenChannel();
  ChannelSettings s;
  s.mute = true;
  m.Set(ch, s);
  m.Play(ch, Constant(0.5f, 300));
  std::vector<float> out(10);
  m.Mix(out.data(), 10, 1);
  EXPECT_EQ(out[0], 0);
  // Ten of the 300 frames were already mixed, so 290 remain: mute leaves the position moving.
  EXPECT_EQ(FramesUntilSilent(m, ch), 290);

  // Advance (no device) moves voices on exactly as mixing does.
  m.Play(ch, Constant(0.5f, 300));
  // One frame short of the end still counts as playing; the next one ends it.
  m.Advance(299);
  EXPECT_TRUE(m.IsPlaying(ch));
  m.Advance(1);
  EXPECT_FALSE(m.IsPlaying(ch));
}

TEST(Mixer, SumIsClampedAndChannelsAreReused) {
  Mixer m(1000);
  int a = m.OpenChannel(), b = m.OpenChannel();
  m.Play(a, Constant(0.8f, 10));
  m.Play(b, Constant(0.8f, 10));
  std::vector<float> out(4);
  m.Mix(out.data(), 4, 1);
  // 0.8 + 0.8 = 1.6 is held to 1.
  EXPECT_FLOAT_EQ(out[0], 1);
  EXPECT_EQ(m.activeVoices(), 2);
  m.CloseChannel(a);
  EXPECT_FALSE(m.IsPlaying(a));
  // Closing stops the clip midway and frees the id, which the next open hands out again.
  EXPECT_EQ(m.OpenChannel(), a);
  // Unknown ids are ignored.
  m.Play(99, Constant(1, 10));
  m.Stop(-1);
  EXPECT_FALSE(m.IsPlaying(99));
}

}  // namespace
}  // namespace bv
