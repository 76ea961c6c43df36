/*
 * Plays matches in whole engines to check the counters, the scoreboard, the ways out of a room and
 * the supply drops. Some tests use one offline client; others connect two clients to a server and
 * advance them with RunFrames and RunUntil. Each engine has its own GameManager and GameControl,
 * so an EngineScope must be open on the right client before Instance() or control() is called.
 * Changes made on one client reach the other only after some frames, which is why those tests wait
 * for a condition before they compare.
 */
#include <unistd.h>

#include <algorithm>

#include "../support/raw_peer.h"
#include "match/game_manager.h"
#include "match/menu_manager.h"
#include "match/quick_start.h"
#include "match/supply.h"
#include "match/supply_manager.h"
#include "net_fixture.h"
#include "progress/game_control.h"

namespace bv::test {
namespace {

// The points as the test level lists them. Order matters, since the managers' lists are compared
// with these as a whole.
const std::vector<Vec2> kSpawns = {{-3, 1}, {4, 2}, {0, 5}};
const std::vector<Vec2> kDrops = {{-6, 3}, {0, 3}, {6, 3}, {2, 8}};

// Compares x and y exactly and ignores z. That works because fighters are checked right after the
// start and the crates of the test level stay where they were dropped.
bool IsOneOf(Vec3 p, const std::vector<Vec2>& points) {
  return std::find(points.begin(), points.end(), p.xy()) != points.end();
}

std::vector<Vec2> CratePoints(Engine& e) {
  std::vector<Vec2> out;
  for (GameObject* c : e.FindGameObjectsWithTag("Supply")) out.push_back(c->transform().position().xy());
  return out;
}

TEST_F(NetMatchTest, LevelStartMakesOneFighterAtASpawnPointAndResetsTheCountersEachTime) {
  Client& c = AddClient("ann");
  ASSERT_TRUE(JoinOffline(c));
  EngineScope scope(*c.engine);
  GameManager* gm = GameManager::Instance();
  ASSERT_TRUE(gm);
  auto fighters = c.engine->FindGameObjectsWithTag("Player");
  ASSERT_EQ(fighters.size(), 1u);
  EXPECT_TRUE(IsOneOf(fighters[0]->transform().position(), kSpawns));
  EXPECT_EQ(gm->PlayerSpawnPositions, kSpawns);
  PlayerRef me = c.net().localPlayer();
  // GetKill also gives 0 for a player it does not know, so the property itself is checked first:
  // only then does the 0 below show that the level start wrote the counter.
  ASSERT_TRUE(c.net().PlayerProperty(me, "Kills"));
  EXPECT_EQ(gm->GetKill(me), 0);

  gm->AddKill(me, 1);
  gm->AddKill(me, 2);
  gm->AddDeath(me, 1);
  EXPECT_EQ(gm->GetKill(me), 3);
  EXPECT_EQ(gm->GetDeath(me), 1);
  EXPECT_EQ(gm->GetKill(PlayerRef(99)), 0) << "a player the room does not know";

  c.net().DestroyPlayerObjects(me);
  c.net().LoadLevel("MatchLevel");
  // Counts loads rather than comparing scene names, because a level loaded over itself would keep
  // the same name.
  uint64_t loads = c.engine->sceneLoadCount();
  ASSERT_TRUE(RunUntil([&] { return c.engine->sceneLoadCount() > loads; }));
  RunFrames(2);
  // Without a reset at the second start these would still read 3 and 1.
  EXPECT_EQ(GameManager::Instance()->GetKill(me), 0);
  EXPECT_EQ(GameManager::Instance()->GetDeath(me), 0);
}

TEST_F(NetMatchTest, TextsShowTheScoreboardTheRoomAndTheCollectedScore) {
  Client& c = AddClient("ann");
  {
    EngineScope scope(*c.engine);
    ASSERT_TRUE(c.engine->Instantiate("GameControl"));
  }
  ASSERT_TRUE(JoinOffline(c));
  EngineScope scope(*c.engine);
  GameManager::Instance()->AddKill(c.net().localPlayer(), 2);
  GameControl::control()->currentScore = 12;
  RunFrames(1);
  auto text = [&](const char* path) { return c.engine->Find(path)->GetComponent<Text>()->text; };
  EXPECT_EQ(text("HUD/Board"), "ann Kills : 2 Deaths : 0\n");
  EXPECT_EQ(text("HUD/Room"), "Arena");
  EXPECT_EQ(text("HUD/Score"), "12");
}

TEST_F(NetMatchTest, LeavingSavesRemovesTheFighterAndEndsInTheLevelSelect) {
  Client& c = AddClient("ann");
  {
    EngineScope scope(*c.engine);
    ASSERT_TRUE(c.engine->Instantiate("GameControl"));
  }
  ASSERT_TRUE(JoinOffline(c));
  EngineScope scope(*c.engine);
  GameControl* progress = GameControl::control();
  // With the old save gone, a file found after leaving must have been written by LeaveRoom.
  std::filesystem::remove(progress->SavePath());
  progress->currentScore = 31;
  GameManager::Instance()->LeaveRoom();
  EXPECT_TRUE(std::filesystem::exists(progress->SavePath()));
  // A destroyed fighter may still be listed until the frame ends, so either state is accepted.
  EXPECT_TRUE(c.engine->FindGameObjectsWithTag("Player").empty() ||
              c.engine->FindGameObjectsWithTag("Player")[0]->destroyed());
  ASSERT_TRUE(RunUntil([&] { return c.engine->sceneName() == "Levels"; }));
  EXPECT_FALSE(c.net().inRoom());
  // Cleared in memory so that the 31 can only come from the file.
  progress->currentScore = 0;
  progress->Load();
  EXPECT_EQ(progress->currentScore, 31);
}

TEST_F(NetMatchTest, MasterDropsThreeCratesAtOnceAndEveryFiveSeconds) {
  Client& c = AddClient("ann");
  ASSERT_TRUE(JoinOffline(c));
  EngineScope scope(*c.engine);
  SupplyManager* sm = c.engine->FindObjectOfType<SupplyManager>();
  ASSERT_TRUE(sm);
  EXPECT_EQ(sm->SupplyDropPositions, kDrops);
  // Three crates come at the start and three more after each 300 frames, so the counts go 3, 6, 9.
  // Nine crates over four points must share some, so each is only checked to be on one of them.
  RunFrames(3);
  EXPECT_EQ(c.engine->FindGameObjectsWithTag("Supply").size(), 3u);
  RunFrames(60 * 5);
  EXPECT_EQ(c.engine->FindGameObjectsWithTag("Supply").size(), 6u);
  RunFrames(60 * 5);
  auto points = CratePoints(*c.engine);
  EXPECT_EQ(points.size(), 9u);
  for (Vec2 p : points) EXPECT_TRUE(IsOneOf(p, kDrops));
}

TEST_F(NetMatchTest, TwoClientsSeeTheSameCratesAndBothPlayersOnTheScoreboard) {
  StartServer();
  Client& a = AddClient("ann");
  Client& b = AddClient("bob");
  ASSERT_TRUE(JoinLevel(a));
  ASSERT_TRUE(JoinLevel(b));
  ASSERT_TRUE(a.net().isMasterClient());
  auto crates = [](Client& c) { return c.engine->FindGameObjectsWithTag("Supply").size(); };
  // The next drop after both are in: the same three crates, in the same order, on both sides.
  size_t na = crates(a), nb = crates(b);
  ASSERT_TRUE(RunUntil([&] { return crates(b) >= nb + 3; }, 60 * 8));
  RunFrames(5);
  ASSERT_EQ(crates(a) - na, crates(b) - nb);
  auto pa = CratePoints(*a.engine), pb = CratePoints(*b.engine);
  // The last three entries stand for the newest drop, which relies on the tag search listing older
  // crates first.
  EXPECT_EQ(std::vector<Vec2>(pa.end() - 3, pa.end()), std::vector<Vec2>(pb.end() - 3, pb.end()));
  for (Vec2 p : pb) EXPECT_TRUE(IsOneOf(p, kDrops));

  PlayerRef bob = b.net().localPlayer();
  {
    // Ann's engine counts the kill for bob, and the wait below runs until bob's own engine has it.
    EngineScope scope(*a.engine);
    GameManager::Instance()->AddKill(bob, 1);
  }
  ASSERT_TRUE(RunUntil([&] {
    EngineScope scope(*b.engine);
    return GameManager::Instance()->GetKill(bob) == 1;
  }));
  RunFrames(2);
  // Bob joined second but is listed first, so the board goes by kills and not by the order of
  // joining.
  for (Client* c : {&a, &b})
    EXPECT_EQ(c->engine->Find("HUD/Board")->GetComponent<Text>()->text,
              "bob Kills : 1 Deaths : 0\nann Kills : 0 Deaths : 0\n");
  EXPECT_EQ(a.engine->FindGameObjectsWithTag("Player").size(), 2u);
  EXPECT_EQ(b.engine->FindGameObjectsWithTag("Player").size(), 2u);
}

}  // namespace
}  // namespace bv::test

namespace bv::test {
namespace {

TEST_F(NetMatchTest, MenuLeaveInLevel1EndsInTheLevelSelectWithoutSaving) {
  Client& c = AddClient("ann", false);
  ASSERT_EQ(StartQuickMatch(*c.engine, {"Level1", "Solo", "ann", "", true}), "");
  ASSERT_TRUE(RunUntil([&] { return c.engine->FindObjectOfType<MenuManager>() != nullptr; }));
  RunFrames(2);
  EngineScope scope(*c.engine);
  // Removed first, so that a file present at the end could only come from this way out.
  // GameManager::LeaveRoom, by contrast, does save.
  std::filesystem::path save = GameControl::control()->SavePath();
  std::filesystem::remove(save);
  c.engine->FindObjectOfType<MenuManager>()->ReturnToLoby();
  ASSERT_TRUE(RunUntil([&] { return c.engine->sceneName() == "Levels"; }));
  // Two more frames give a second scene load, if one was asked for, the chance to show.
  RunFrames(2);
  EXPECT_EQ(c.engine->sceneName(), "Levels") << "one load only: the match manager's";
  EXPECT_FALSE(c.net().inRoom());
  EXPECT_FALSE(std::filesystem::exists(save)) << "this way out does not save";
}

TEST_F(NetMatchTest, CratesFromAnyoneButTheMasterOrTooManyAtOnceAreDropped) {
  StartServer();
  Client& a = AddClient("ann");
  Client& b = AddClient("bob");
  ASSERT_TRUE(JoinLevel(a));
  ASSERT_TRUE(JoinLevel(b));
  // The forged calls below name this view, so they are addressed to the same object as the
  // master's real drops.
  uint32_t view = b.engine->FindObjectOfType<SupplyManager>()->view()->viewId();
  auto crates = [](Client& c) { return c.engine->FindGameObjectsWithTag("Supply").size(); };
  // A room member who is not the master floods the room with drops of 256 crates each.
  RawPeer mallory(serverAddress);
  ASSERT_TRUE(mallory.WaitConnected());
  // DefineName binds number 1 to DropSupply for this connection, and the calls below refer to the
  // method by that number. The peer has no engine, so the test polls it by hand until the room
  // answers.
  mallory.Send(net::Hello{net::kProtocolVersion, "test", "mallory"},
               net::EnterRoom{"Arena", 5, static_cast<uint8_t>(net::JoinMode::Join)},
               net::DefineName{1, "DropSupply"});
  for (int i = 0; i < 100 && !mallory.Find<net::RoomJoined>(); ++i) mallory.Poll(5);
  ASSERT_TRUE(mallory.Find<net::RoomJoined>());
  std::vector<Vec2> points(256, Vec2(0, 0));
  std::vector<int32_t> kinds(256, 0);
  // Ten calls of 256 crates would add 2560 if they were accepted. The 30 frames last half a
  // second, too short for more than one regular drop, hence the allowance of three.
  size_t before = crates(b);
  for (int i = 0; i < 10; ++i)
    mallory.Send(net::Call{
        view, 1, static_cast<uint8_t>(net::Target::AllViaServer), {NetValue(points), NetValue(kinds)}});
  RunFrames(30);
  EXPECT_LE(crates(b), before + 3) << "at most the master's own next drop";
  EXPECT_TRUE(b.engine->log().Contains("DropSupply from player 3 dropped: not from the master client"));
  // The master's own drops still arrive.
  size_t now = crates(b);
  ASSERT_TRUE(RunUntil([&] { return crates(b) >= now + 3; }, 60 * 8));
}

}  // namespace
}  // namespace bv::test
