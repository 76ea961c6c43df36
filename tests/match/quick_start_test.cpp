/*
 * Checks that a quick start either refuses its options with a message or takes the client through
 * a room into the level. An empty string from StartQuickMatch means only that the options were
 * accepted; the journey itself happens over the following frames, so those tests run the engine
 * until the expected scene is loaded.
 */
#include "match/quick_start.h"
#include "match/game_manager.h"
#include "net_fixture.h"

namespace bv::test {
namespace {

TEST_F(NetMatchTest, QuickStartRefusesOptionsItCannotUse) {
  Client& c = AddClient("ann");
  struct Case {
    QuickStartOptions options;
    std::string error;
  };
  // Apart from the last field, each row spoils one option and leaves the others usable. An empty
  // typed name gets its own message, while the other names are judged after the level is put in
  // front, as in 'Level1 r'.
  const Case cases[] = {
      {{"Level99", "r", "", "", false}, "'Level99' is not a level of this build"},
      {{"", "r", "", "", false}, "'' is not a level of this build"},
      {{"Level1", "", "", "", false}, "a room name is needed (--room NAME)"},
      {{"Level1", "r", "", "127.0.0.1:1", true}, "--server and --offline exclude each other"},
      {{"Level1", std::string(80, 'r'), "", "", false},
       "room name 'Level1 " + std::string(80, 'r') + "': bad room name"},
      {{"Level1", "a\x01b", "", "", false}, "room name 'Level1 a\x01b': bad room name"},
      {{"Level1", "r", "\xc0\xaf", "", false}, "player name '\xc0\xaf' is not allowed"},
      {{"Level1", "r", "", "host:port", false}, "--server 'host:port' is not HOST or HOST:PORT"},
      {{"Level1", "r", "", ":24170", false}, "--server ':24170' is not HOST or HOST:PORT"},
  };
  for (const Case& k : cases) EXPECT_EQ(StartQuickMatch(*c.engine, k.options), k.error);
  // A refusal must leave no helper object behind in the scene.
  EXPECT_FALSE(c.engine->Find("QuickStart"));
}

TEST_F(NetMatchTest, QuickStartOfflineEndsInTheLevelWithItsManagers) {
  Client& c = AddClient("ann");
  ASSERT_EQ(StartQuickMatch(*c.engine, {"MatchLevel", "Duel", "ann", "", true}), "");
  ASSERT_TRUE(RunUntil([&] { return c.engine->sceneName() == "MatchLevel"; }));
  RunFrames(3);
  EngineScope scope(*c.engine);
  EXPECT_EQ(c.net().currentRoom()->name, "MatchLevel Duel")
      << "the lobby's room for the level and the typed name";
  EXPECT_TRUE(GameManager::Instance());
  EXPECT_FALSE(c.engine->Find("QuickStart")) << "it removes itself once the level runs";
}

TEST_F(NetMatchTest, QuickStartWithNoServerFallsBackToTheFirstScreen) {
  Client& c = AddClient("ann");
  c.net().settings().connectTimeoutMs = 200;
  ASSERT_EQ(StartQuickMatch(*c.engine, {"MatchLevel", "Duel", "ann", "127.0.0.1:9", false}), "");
  std::string first = c.engine->content().buildScenes().front();
  ASSERT_TRUE(RunUntil(
      [&] {
        // Without a server the fixture does not pause between rounds, so this sleep supplies the
        // real time the attempt needs: 2000 rounds of 2 ms are about 4 seconds, against a timeout
        // of 200 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return c.engine->sceneName() == first;
      },
      2000))
      << [&] {
           std::string all;
           for (auto& l : c.engine->log().Captured()) all += l.text + "\n";
           return all;
         }();
  EXPECT_TRUE(c.engine->log().Contains("quick start: no connection", LogLevel::Error));
}

}  // namespace
}  // namespace bv::test
