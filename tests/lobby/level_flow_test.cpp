/*
 * Checks how finishing a level, picking one and reloading a scene act on stored progress,
 * preferences and the active scene. The finish tests call the trigger handler by hand or let
 * physics fire it, then count frames at 60 per second, because the level rises in memory at once
 * while the save follows about three seconds later.
 */
#include <filesystem>

#include "level/level_flow.h"
#include "platform/anim/animator.h"
#include "platform/net/client.h"
#include "platform/physics/physics.h"
#include "progress/game_control.h"
#include "road_fixture.h"

namespace bv::test {
namespace {

class LevelFlowTest : public RecordTest {
 protected:
  scenechanger& Finish(int isian) {
    GameObject& go = engine->CreateObject("Finish");
    go.AddComponent<BoxCollider2D>().isTrigger = true;
    auto& sc = go.AddComponent<scenechanger>();
    sc.isian = isian;
    return sc;
  }
  Collider2D& Fighter(const char* tag) {
    GameObject& go = engine->CreateObject(tag);
    go.tag = tag;
    return go.AddComponent<BoxCollider2D>();
  }
  bool Saved() const { return std::filesystem::exists(dir / "playerInfo20.dat"); }
  // Load overwrites the live record, so the level in memory is put back for the checks that
  // follow.
  int SavedLevel() {
    int now = record->playerLevel;
    record->Load();
    int saved = record->playerLevel;
    record->playerLevel = now;
    return saved;
  }
};

TEST_F(LevelFlowTest, FinishOpensTheNextLevelOnlyFromTheHighestOpenOne) {
  // The level rises when isian equals playerLevel: 3 finishing 3 gives 4, but 3 finishing 2 stays
  // 3 and 1 finishing 5 stays 1.
  const struct { int playerLevel, isian, after; } cases[] = {{3, 3, 4}, {3, 2, 3}, {10, 10, 11}, {1, 5, 1}};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.playerLevel << " finishing " << c.isian);
    // Saved() looks just at whether the file exists, so one left by the previous case would pass
    // for a new save.
    std::filesystem::remove(dir / "playerInfo20.dat");
    record->playerLevel = c.playerLevel;
    auto& finish = Finish(c.isian);
    Collider2D& me = Fighter("LocalPlayer");
    finish.OnTriggerEnter2D(me);
    finish.OnTriggerEnter2D(me);  // crossing again within the three seconds
    EXPECT_EQ(record->playerLevel, c.after);
    Frames(170);  // 2.83 s
    EXPECT_FALSE(Saved());
    // 170 + 15 = 185 frames, 3.08 s, so the save falls between the two checks. It is written even
    // when the level did not rise.
    Frames(15);
    ASSERT_TRUE(Saved());
    EXPECT_EQ(SavedLevel(), c.after);
    engine->Destroy(&finish.gameObject());
    engine->Destroy(&me.gameObject());
    Frames(1);
  }
}

TEST_F(LevelFlowTest, RemoteFighterCrossingDoesNothing) {
  record->playerLevel = 2;
  auto& finish = Finish(2);
  finish.OnTriggerEnter2D(Fighter("Player"));
  EXPECT_EQ(record->playerLevel, 2);
  // No routine means no delayed save is pending; the 200 frames below, 3.33 s, outlast the delay
  // to confirm it.
  EXPECT_EQ(finish.RoutineCount(), 0u);
  Frames(200);
  EXPECT_FALSE(Saved());
}

TEST_F(LevelFlowTest, LevelButtonStoresTheChoiceBeforeTheLobbyLoads) {
  engine->content().AddScene("Home1", {{"objects", Json::array()}});
  GameObject& button = engine->CreateObject("Level5");
  auto& pl = button.AddComponent<PindahLevel>();
  pl.valuea = "Level5";
  ASSERT_TRUE(engine->Instantiate("AudioManager"));
  Frames(1);
  audio->ClearPlays();
  ASSERT_TRUE(engine->CallMethod(pl, "pindahLevelnya"));
  EXPECT_EQ(engine->prefs().GetString("stickman"), "Level5");
  // The choice is stored while the old scene is still active; the load takes effect in the next
  // frame.
  EXPECT_NE(engine->sceneName(), "Home1");
  Frames(1);
  EXPECT_EQ(engine->sceneName(), "Home1");
  EXPECT_EQ(Plays("click"), 1);
}

}  // namespace
}  // namespace bv::test

namespace bv::test {
namespace {

TEST_F(LevelFlowTest, CrossingTheFinishTemplateWavesTheFlagSavesAndLeavesTheRoom) {
  NetworkClient& net = NetworkClient::Of(*engine);
  net.SetOfflineMode(true);
  ASSERT_TRUE(net.JoinOrCreateRoom("Level2", {.maxPlayers = 5}));
  record->playerLevel = 2;
  // The template's isian is set to 2 to match playerLevel. The player's box overlaps the finish
  // and has no gravity to pull it away, so physics fires the trigger.
  engine->content().AddScene("FinishT",
                             {{"objects",
                               {{{"template", "FinishLine"}, {"fields", {{"scenechanger", {{"isian", 2}}}}}},
                                {{"name", "Me"},
                                 {"tag", "LocalPlayer"},
                                 {"position", {0, 1}},
                                 {"components",
                                  {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                                   {{"type", "BoxCollider2D"}, {"size", {3, 1.6}}}}}}}}});
  ASSERT_TRUE(engine->LoadSceneNow("FinishT"));
  Frames(5);
  EXPECT_EQ(record->playerLevel, 3);
  auto* flag = engine->FindObjectOfType<finishanim>();
  ASSERT_TRUE(flag && flag->anima);
  EXPECT_TRUE(flag->anima->IsInState("Touched"));
  EXPECT_TRUE(net.inRoom());
  Frames(185);
  EXPECT_TRUE(Saved());
  EXPECT_EQ(SavedLevel(), 3);
  EXPECT_FALSE(net.inRoom());
}

}  // namespace
}  // namespace bv::test

namespace bv::test {
namespace {

TEST_F(LevelFlowTest, SceneChangerReloadsTheActiveScene) {
  ASSERT_TRUE(engine->LoadSceneNow("Levels"));
  uint64_t loads = engine->sceneLoadCount();
  auto& sc = engine->CreateObject("Reload").AddComponent<scenechanger>();
  ASSERT_TRUE(engine->CallMethod(sc, "sceneChanger"));
  Frames(1);
  EXPECT_EQ(engine->sceneName(), "Levels");
  // A reload keeps the scene name, so the load count and the vanished Reload object are what prove
  // it.
  EXPECT_EQ(engine->sceneLoadCount(), loads + 1);
  EXPECT_FALSE(engine->Find("Reload"));
}

}  // namespace
}  // namespace bv::test
