// The same seed and script give the same dump on the real level: an offline match in Level1 from a
// fresh save with two skills unlocked, the fighter running, jumping, striking and shooting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/temp_dir.h"
#include "game_registry.h"
#include "match/quick_start.h"
#include "platform/core/dump.h"
#include "platform/core/engine.h"
#include "platform/headless/runner.h"
#include "progress/game_control.h"

namespace bv::test {
namespace {

std::string RunLevel1(uint32_t seed) {
  std::filesystem::path dir = FreshTempDir("level1-replay");
  std::string dump;
  {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.dataDir = dir;
    cfg.seed = seed;
    cfg.echoLog = false;
    Engine e(cfg);
    EngineScope s(e);
    InstallGame(e);
    e.log().StartCapture();
    EXPECT_EQ(StartQuickMatch(e, {"Level1", "replay", "ann", "", true}), "");
    // The first-run record (nothing on disk yet) with a blow and a shot unlocked.
    GameControl* gc = GameControl::control();
    EXPECT_TRUE(gc);
    if (gc) gc->b1 = gc->b5 = true;
    std::vector<ScriptCommand> cmds;
    std::ifstream in(std::string(BV_CONTENT_DIR) + "/scripts/level1.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string err;
    EXPECT_TRUE(ParseScript(ss.str(), cmds, &err)) << err;
    HeadlessRunner r(e, std::move(cmds));
    r.Run(60, false);
    EXPECT_EQ(e.sceneName(), "Level1");
    for (auto& l : e.log().Captured()) EXPECT_LT(l.level, LogLevel::Error) << l.text;
    dump = DumpScene(e).dump();
  }
  std::filesystem::remove_all(dir);
  return dump;
}

TEST(Level1Replay, SameSeedGivesTheSameDumpWithTheFighterMovingAndFiring) {
  const std::string a = RunLevel1(5), b = RunLevel1(5);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, RunLevel1(6)) << "the seed reaches the match (spawn point, supply drops)";

  auto j = nlohmann::json::parse(a);
  EXPECT_EQ(j["scene"], "Level1");
  const nlohmann::json* fighter = nullptr;
  std::vector<nlohmann::json> spawns;
  for (auto& o : j["objects"]) {
    if (o.contains("behaviours") && o["behaviours"].contains("PlayerController")) fighter = &o;
    if (o["path"].get<std::string>().rfind("SpawnPoints/", 0) == 0) spawns.push_back(o["position"]);
  }
  ASSERT_TRUE(fighter) << "the local fighter spawned";
  const auto& pc = (*fighter)["behaviours"]["PlayerController"];
  EXPECT_EQ(pc["tag"], "LocalPlayer");
  EXPECT_FALSE(pc["isDead"].get<bool>());
  EXPECT_LT(pc["CurrentBullets"].get<int>(), 5) << "skills fired and spent bullets";
  ASSERT_FALSE(spawns.empty());
  for (auto& p : spawns) EXPECT_NE((*fighter)["position"], p) << "the fighter left its spawn point";
}

}  // namespace
}  // namespace bv::test
