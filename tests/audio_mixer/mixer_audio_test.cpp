// Audio sources played through the mixer backend with no device: the frame's time moves it on.
#include <gtest/gtest.h>

#include "platform/audio/mixer_audio.h"
#include "platform/audio/synth.h"

namespace bv {
namespace {

// Runs a real engine with the mixer backend at 1000 Hz, so one millisecond is one sample and the
// expected times can be worked out by hand. The engine owns the backend; the raw pointer is valid
// only until TearDown.
class MixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.echoLog = false;
    engine = std::make_unique<Engine>(cfg);
    scope = std::make_unique<EngineScope>(*engine);
    engine->registry().Register<AudioSource>();
    backend = &engine->AddSystem(std::make_unique<MixerAudio>(*engine, 1000));
    auto tone = std::make_shared<ClipData>();
    tone->samples.assign(500, 0.5f);  // half a second at 1000 Hz
    tone->sampleRate = 1000;
    backend->AddClip("tone", tone);
    engine->log().StartCapture();
  }
  void TearDown() override {
    // The scope was built on the engine, so it goes first.
    scope.reset();
    engine.reset();
  }
  // Makes a new object with a source that names the clip but is not started; tests set the fields
  // they need and then call Play.
  AudioSource& Source(const char* clip, const char* name = "S") {
    AudioSource& s = engine->CreateObject(name).AddComponent<AudioSource>();
    s.clip.name = clip;
    return s;
  }
  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineScope> scope;
  MixerAudio* backend = nullptr;
};

// The tone lasts 0.5 s divided by the pitch: 0.5 s at pitch 1, 0.25 s at 2 and 1 s at 0.5. The
// looped case runs 3 s, six passes.
TEST_F(MixerAudioTest, PlaysForTheClipsLengthAtItsPitch) {
  struct Case {
    float pitch;
    bool loop;
    int framesPlaying;  // 0.1 s frames after which the source still plays
  } const cases[] = {{1, false, 4}, {2, false, 2}, {0.5f, false, 9}, {1, true, 30}};
  for (auto& c : cases) {
    AudioSource& s = Source("tone");
    s.pitch = c.pitch;
    s.loop = c.loop;
    s.Play();
    EXPECT_EQ(&AudioOf(*engine), backend);
    for (int i = 0; i < c.framesPlaying; ++i) engine->Frame(0.1f);
    EXPECT_TRUE(s.isPlaying()) << c.pitch;
    if (!c.loop) {
      // A little over a frame, so the total lands clearly past the end rather than on it, where
      // rounding could decide: 0.4 + 0.11 = 0.51 s against 0.5 s at pitch 1.
      engine->Frame(0.11f);
      EXPECT_FALSE(s.isPlaying()) << c.pitch;
    }
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
  }
}

TEST_F(MixerAudioTest, FieldsAndListenerVolumeReachTheMix) {
  AudioSource& s = Source("tone");
  s.volume = 0.5f;
  s.Play();
  std::vector<float> out(2);
  backend->Render(out.data(), 1, 2);
  // Sample 0.5 x volume 0.5 = 0.25.
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  AudioListener::SetVolume(0.5f);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
  s.volume = 1;  // taken over at the end of the frame
  s.mute = false;
  engine->Frame(0.01f);
  backend->Render(out.data(), 1, 2);
  // Both changes must have arrived to give 0.5 x 1 x 0.5 = 0.25; the listener change alone would
  // give 0.125 and the source volume alone 0.5.
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  s.mute = true;
  engine->Frame(0.01f);
  backend->Render(out.data(), 1, 2);
  EXPECT_EQ(out[0], 0);
  // Muting silences the source but does not stop it.
  EXPECT_TRUE(s.isPlaying());
  AudioListener::SetVolume(3);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
}

TEST_F(MixerAudioTest, UnknownClipsDestroyedSourcesAndOneShots) {
  AudioSource& ghost = Source("nosuch");
  ghost.Play();
  ghost.Play();
  EXPECT_FALSE(ghost.isPlaying());
  int warnings = 0;
  for (auto& l : engine->log().Captured()) warnings += l.text.find("'nosuch'") != std::string::npos;
  // Two Play calls on the same unknown name leave one warning, so a sound triggered repeatedly
  // does not flood the log.
  EXPECT_EQ(warnings, 1);

  AudioSource& a = Source("tone", "A");
  a.Play();
  engine->Destroy(&a.gameObject());
  engine->Frame(0.01f);
  engine->Frame(0.01f);
  // A destroyed source must give its voice back within two frames, though its tone had most of its
  // half second left.
  EXPECT_EQ(backend->mixer().activeVoices(), 0);

  AudioSource& b = Source("", "B");
  b.PlayOneShot(AudioClip{"tone"}, 0.5f);
  EXPECT_TRUE(b.isPlaying());
  std::vector<float> out(1);
  backend->Render(out.data(), 1, 1);
  // The one-shot brings its own clip, and its scale multiplies the sample: 0.5 x 0.5 = 0.25.
  EXPECT_FLOAT_EQ(out[0], 0.25f);
}

TEST_F(MixerAudioTest, GameClipsLoadIntoTheBackend) {
  // A separate backend that is not added to the engine, so the fixture's own one keeps just its
  // tone.
  MixerAudio device(*engine, 8000);
  EXPECT_EQ(LoadSynthClips(*engine, device), 60);
  EXPECT_TRUE(device.HasClip("jumpp"));
  ASSERT_TRUE(device.FindClip("aura"));
  EXPECT_EQ(device.FindClip("aura")->sampleRate, 8000);  // made at the device's rate: no resampling
}

}  // namespace
}  // namespace bv
