/*
 * Checks how the progress record travels between memory and playerInfo20.dat, including a file
 * that is missing, damaged, unreadable or cut short while being written. Most tests create the
 * record with Started(), set its fields directly, call Save or Load, and then look at the file,
 * its folder and the captured log. The tests on scene loads and on a second engine cover
 * GameControl::control(), which keeps one record per engine.
 */
#include <signal.h>
#include <sys/resource.h>

#include "platform/audio/audio.h"
#include "progress/save_file.h"
#include "progress_fixture.h"

namespace bv::test {
namespace {

namespace fs = std::filesystem;

// Lists the files that damaged saves were renamed to. With position 0, rfind can match only at the
// start of the name, so the varying end is ignored and a plain playerInfo20.dat does not count.
std::vector<fs::path> SetAside(const fs::path& dir) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("playerInfo20.dat.damaged-", 0) == 0) out.push_back(e.path());
  return out;
}

TEST_F(ProgressTest, FirstRunKeepsTheSceneValuesAndWritesNothing) {
  GameControl& gc = Started();
  EXPECT_EQ(GameControl::control(), &gc);
  EXPECT_EQ(gc.playerLevel, 1);
  EXPECT_FALSE(gc.b1);
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(engine->log().Captured().empty());
}

TEST_F(ProgressTest, SaveThenLoadGivesBackEveryValue) {
  GameControl& gc = Started();
  for (int n = 1; n <= 100; ++n) gc.Skill(n) = n % 2 == 0;
  gc.telahdiberinama = gc.awalan = gc.showed = gc.setcontrol = true;
  gc.currentScore = 512;
  gc.CurrentHealth = -1;
  gc.playerLevel = 7;
  // Copies just the PlayerData part of the GameControl, which is what the file stores and what ==
  // compares.
  PlayerData saved = gc;
  gc.Save();
  ASSERT_EQ(fs::file_size(file()), 911 + kSaveLibraryName.size());

  // Assigning through the base resets the saved fields and leaves the rest of the live object
  // alone, so every value checked below must come from the file.
  static_cast<PlayerData&>(gc) = PlayerData{};
  gc.Load();
  EXPECT_EQ(static_cast<PlayerData&>(gc), saved);
  EXPECT_TRUE(gc.b100);
  EXPECT_TRUE(gc.telahdiberinama);
}

TEST_F(ProgressTest, UnsavedChangesAreLostAtTheNextLoad) {
  GameControl& gc = Started();
  gc.currentScore = 10;
  gc.Save();
  gc.currentScore = 11;  // a point pick-up, never saved
  gc.Load();
  EXPECT_EQ(gc.currentScore, 10);
}

TEST_F(ProgressTest, DamagedFileIsSetAsideAndTheRecordKept) {
  const std::string good = EncodePlayerData(PlayerData{});
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, 500)},
      {"trailing garbage", good + "x"},
      {"another format", "{\"playerLevel\": 3}"},
      {"oversized", std::string(1 << 20, '\0')},
  };
  GameControl& gc = Started();
  // Values that differ from the defaults, so a failed load that reset the record would show up in
  // the comparison with before.
  gc.playerLevel = 4;
  gc.b9 = true;
  PlayerData before = gc;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left, so the count of one below belongs to this case.
    for (auto& p : SetAside(dir)) fs::remove(p);
    WriteAll(file(), c.bytes);
    engine->log().StartCapture();
    gc.Load();
    EXPECT_EQ(static_cast<PlayerData&>(gc), before);
    EXPECT_TRUE(Logged("the save file is damaged"));
    EXPECT_FALSE(fs::exists(file()));
    auto aside = SetAside(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadAll(aside[0]), c.bytes) << "what a player might recover is kept";
  }
  // The last damaged file was moved away, so this save starts a new one, and the set-aside copy
  // must still be there afterwards.
  gc.Save();
  EXPECT_EQ(*DecodePlayerData(ReadAll(file()), nullptr), before);
  EXPECT_EQ(SetAside(dir).size(), 1u);
}

TEST_F(ProgressTest, DamagedFileAtStartDoesNotStopTheStartUp) {
  WriteAll(file(), "garbage");
  // GameControl is listed ahead of AudioSource, so an error escaping from its start could keep the
  // sound from starting.
  engine->content().AddTemplate(
      "Both", {{"components",
                {{{"type", "GameControl"}, {"playerLevel", 2}},
                 {{"type", "AudioSource"}, {"playOnAwake", true}, {"clip", {{"name", "x"}}}}}}});
  GameObject* go = engine->Instantiate("Both");
  engine->Frame(1.0f / 60);
  EXPECT_EQ(go->GetComponent<GameControl>()->playerLevel, 2);
  EXPECT_TRUE(go->GetComponent<AudioSource>()->playing) << "the next behaviour still started";
  EXPECT_EQ(SetAside(dir).size(), 1u);
}

TEST_F(ProgressTest, FailedWriteLeavesTheOldFileWhole) {
  GameControl& gc = Started();
  gc.playerLevel = 3;
  gc.Save();
  const std::string old = ReadAll(file());

  gc.playerLevel = 9;
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write fail with an error that Save can handle.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // 100 bytes is well under the 911 and more that a save needs. Only the soft limit is lowered, so
  // it can be raised again without privileges.
  small.rlim_cur = 100;  // the write stops part-way through
  setrlimit(RLIMIT_FSIZE, &small);
  gc.Save();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(Logged("progress not saved"));
  EXPECT_EQ(ReadAll(file()), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary left";
  EXPECT_EQ(gc.playerLevel, 9) << "the record in memory is unchanged";
}

TEST_F(ProgressTest, SecondCopyRemovesItselfAndTheFirstSurvivesLoads) {
  engine->content().AddScene("A", {{"objects", {{{"template", "Record"}}}}});
  engine->content().AddScene("B", {{"objects", {{{"template", "Record"}, {"name", "Again"}}}}});
  ASSERT_TRUE(engine->LoadSceneNow("A"));
  engine->Frame(1.0f / 60);
  Ref<GameControl> first = GameControl::control();
  ASSERT_TRUE(first);
  first->currentScore = 42;
  first->Save();
  // Memory holds 43 and the file 42, so a load triggered by the second copy would show as 42.
  first->currentScore = 43;
  ASSERT_TRUE(engine->LoadSceneNow("B"));
  engine->Frame(1.0f / 60);
  engine->Frame(1.0f / 60);
  EXPECT_EQ(GameControl::control(), first.get());
  EXPECT_EQ(first->currentScore, 43) << "the copy's start did not load into the record";
  EXPECT_EQ(engine->FindObjectsOfType<GameControl>().size(), 1u);
  EXPECT_FALSE(engine->Find("Again"));
}

TEST_F(ProgressTest, EachEngineHasItsOwnRecord) {
  GameControl& mine = Started();
  EngineConfig cfg;
  cfg.echoLog = false;
  Engine other(cfg);
  {
    // Makes the other engine current until the block ends. control() answers for the current
    // engine, hence null inside the block and the first record again after it.
    EngineScope s(other);
    InstallGame(other);
    EXPECT_EQ(GameControl::control(), nullptr);
  }
  EXPECT_EQ(GameControl::control(), &mine);
}

TEST_F(ProgressTest, UnreadablePathIsLoggedAndLeftAlone) {
  // Neither reading nor writing can succeed on a folder. Unlike a damaged file, it must stay where
  // it is rather than be set aside.
  fs::create_directories(file());  // a folder where the file should be
  GameControl& gc = Started();
  EXPECT_TRUE(Logged("progress not loaded"));
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(gc.playerLevel, 1);
  gc.Save();
  EXPECT_TRUE(Logged("progress not saved"));
}

}  // namespace
}  // namespace bv::test
