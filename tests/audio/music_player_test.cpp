// The game's music: which track each scene plays, the fade across a scene load as the mixer plays
// it, and the master volume and mute over the music.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../support/game_fixture.h"
#include "audio/audio_manager.h"
#include "audio/music_player.h"
#include "match/menu_manager.h"
#include "platform/audio/mixer_audio.h"
#include "platform/audio/music_stream.h"

namespace bv::test {
namespace {

using Json = nlohmann::json;

// The map's backdrop and music properties: the theme and the track asked for.
std::pair<std::string, std::string> ThemeAndMusic(int level) {
  std::ifstream in(std::string(BV_CONTENT_DIR) + "/maps/Level" + std::to_string(level) + ".tmj");
  Json m = Json::parse(in, nullptr, false);
  std::string theme, music;
  for (auto& p : m["properties"]) {
    if (p["name"] == "background") theme = p["value"];
    if (p["name"] == "music") music = p["value"];
  }
  return {theme, music};
}

class MusicPlayerTest : public GameTest {
 protected:
  MusicPlayer* Player() { return MusicPlayer::instance(); }
  void Load(const std::string& scene) {
    ASSERT_TRUE(engine->LoadSceneNow(scene)) << scene;
    Frames(2);
  }
};

TEST_F(MusicPlayerTest, MenusPlayTheMenuTrackAndEachLevelItsThemesTrack) {
  std::set<std::string> levelTracks;
  std::set<std::string> themes;
  std::vector<std::string> errors;
  std::ifstream in(std::string(BV_CONTENT_DIR) + "/audio/music.json");
  auto tracks = ParseMusicTracks(Json::parse(in), &errors);
  for (const char* menu : {"Splash", "Levels", "Home1"}) {
    SCOPED_TRACE(menu);
    Load(menu);
    ASSERT_TRUE(Player());
    EXPECT_EQ(Player()->track(), "menu");
    EXPECT_EQ(Player()->current()->clip.name, "music:menu");
    EXPECT_TRUE(Player()->current()->playing);
  }
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    auto [theme, music] = ThemeAndMusic(k);
    Load("Level" + std::to_string(k));
    EXPECT_EQ(Player()->track(), music);
    EXPECT_EQ(Player()->current()->clip.name, MusicStreamName(music));
    EXPECT_TRUE(tracks.count(music)) << music;
    levelTracks.insert(music);
    themes.insert(theme);
  }
  // One track per theme, none of them the menu's.
  EXPECT_EQ(levelTracks.size(), themes.size());
  EXPECT_FALSE(levelTracks.count("menu"));
  // The sound table's own music channel is left to the skills.
  if (AudioManager* table = AudioManager::instance()) {
    EXPECT_FALSE(table->bgmAudioSource->playing);
  }
}

TEST_F(MusicPlayerTest, TheSameTrackPlaysOnAFadingOneTurnsBackAndNoTrackFadesToSilence) {
  Load("Levels");
  AudioSource* menu = Player()->current();
  Seconds(2);
  size_t plays = audio->plays().size();
  Load("Home1");
  EXPECT_EQ(Player()->current(), menu);  // not restarted
  EXPECT_FLOAT_EQ(Player()->currentFade(), 1);
  EXPECT_EQ(audio->plays().size(), plays);
  // Back to a track still fading out: it turns and comes back in, not from its start.
  Player()->Play("tower");
  Seconds(0.5f);
  const float halfOut = Player()->fadingFade();
  EXPECT_GT(halfOut, 0.2f);
  plays = audio->plays().size();
  Player()->Play("menu");
  EXPECT_EQ(Player()->current(), menu);
  EXPECT_EQ(audio->plays().size(), plays);
  EXPECT_FLOAT_EQ(Player()->currentFade(), halfOut);
  Seconds(2);
  EXPECT_FLOAT_EQ(Player()->currentFade(), 1);
  Player()->Play("");
  EXPECT_EQ(Player()->fading(), menu);
  Seconds(Player()->fadeOutSeconds + 0.1f);
  EXPECT_FALSE(menu->playing);
  EXPECT_FALSE(Player()->current()->playing);
}

// The same engine on the software mixer: the gains it mixes the music with, frame by frame.
class MusicMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.seed = 3;
    cfg.echoLog = false;
    dir = FreshTempDir("music_mix");
    cfg.dataDir = dir;
    engine = std::make_unique<Engine>(cfg);
    scope = std::make_unique<EngineScope>(*engine);
    mixer = &engine->AddSystem(std::make_unique<MixerAudio>(*engine, 8000));
    ASSERT_GT(LoadMusicTracks(*engine, *mixer), 0);
    InstallGame(*engine);
    engine->log().StartCapture();
  }
  void TearDown() override {
    scope.reset();
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  float Gain(AudioSource* s) { return s && s->voice >= 0 ? mixer->mixer().StreamGain(s->voice) : 0.f; }
  void Frame() { engine->Frame(1.0f / 60); }
  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineScope> scope;
  MixerAudio* mixer = nullptr;
};

TEST_F(MusicMixTest, ASceneLoadFadesTheOldTrackOutAndTheNewOneIn) {
  ASSERT_TRUE(engine->LoadSceneNow("Levels"));
  AudioListener::SetVolume(1);
  // The menu comes in gradually, then holds.
  Frame();
  MusicPlayer* p = MusicPlayer::instance();
  ASSERT_TRUE(p);
  const float full = p->volume;
  AudioSource* menu = p->current();
  float last = Gain(menu);
  EXPECT_LT(last, full * 0.2f);
  int frames = 1;
  while (Gain(menu) < full - 1e-4f && frames < 600) {
    Frame();
    EXPECT_GE(Gain(menu), last);
    last = Gain(menu);
    ++frames;
  }
  EXPECT_NEAR(frames, p->fadeInSeconds * 60, 3);

  ASSERT_TRUE(engine->LoadSceneNow("Level2"));
  Frame();
  EXPECT_EQ(p->track(), ThemeAndMusic(2).second);
  AudioSource* level = p->current();
  ASSERT_NE(level, menu);
  // The level's pause menu sets the stored master volume as it starts.
  const float held = full * AudioListener::volume();
  float oldLast = Gain(menu), newLast = Gain(level);
  EXPECT_GT(oldLast, held * 0.8f);  // no cut: the menu fades
  EXPECT_LT(newLast, held * 0.2f);  // no jump: the level's track comes in
  int outFrames = 0, inFrames = 0;
  for (int f = 0; f < 600 && (Gain(menu) > 0 || Gain(level) < held - 1e-4f); ++f) {
    Frame();
    EXPECT_LE(Gain(menu), oldLast + 1e-6f);
    EXPECT_GE(Gain(level), newLast - 1e-6f);
    outFrames += Gain(menu) > 0;
    inFrames += Gain(level) < held - 1e-4f;
    oldLast = Gain(menu);
    newLast = Gain(level);
  }
  EXPECT_NEAR(outFrames, p->fadeOutSeconds * 60, 3);
  EXPECT_NEAR(inFrames, p->fadeInSeconds * 60, 3);
  EXPECT_FALSE(menu->playing);
  EXPECT_FALSE(mixer->mixer().IsPlaying(menu->voice));
}

TEST_F(MusicMixTest, TheMasterVolumeAndTheMuteButtonHoldForTheMusic) {
  ASSERT_TRUE(engine->LoadSceneNow("Level1"));
  for (int f = 0; f < 200; ++f) Frame();
  MusicPlayer* p = MusicPlayer::instance();
  ASSERT_TRUE(p);
  MenuManager* menu = engine->FindObjectOfType<MenuManager>();
  ASSERT_TRUE(menu);
  AudioSource* music = p->current();
  menu->volumeSlider->SetValue(0.4f);
  Frame();
  EXPECT_NEAR(Gain(music), 0.4f * p->volume, 1e-5);
  std::vector<float> out(800);
  mixer->Render(out.data(), 800, 1);
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.f);
  menu->ToggleMute();
  Frame();
  EXPECT_EQ(Gain(music), 0);
  mixer->Render(out.data(), 800, 1);  // the block that glides down
  mixer->Render(out.data(), 800, 1);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }));
  menu->ToggleMute();
  Frame();
  EXPECT_NEAR(Gain(music), 0.4f * p->volume, 1e-5);
}

TEST_F(MusicMixTest, AnUnknownTrackIsNamedInTheLogAndPlaysNothing) {
  ASSERT_TRUE(engine->LoadSceneNow("Levels"));
  Frame();
  MusicPlayer* p = MusicPlayer::instance();
  ASSERT_TRUE(p);
  p->Play("nope");
  EXPECT_EQ(p->track(), "");
  bool warned = false;
  for (auto& l : engine->log().Captured()) warned |= l.text == "MusicPlayer: no music track 'nope'";
  EXPECT_TRUE(warned);
  for (int f = 0; f < 120; ++f) Frame();
  EXPECT_EQ(Gain(p->current()), 0);
  EXPECT_EQ(Gain(p->fading()), 0);
}

}  // namespace
}  // namespace bv::test
