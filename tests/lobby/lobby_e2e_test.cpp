/*
 * Runs whole clients from the lobby into a level, with a loopback server or offline. Buttons and
 * lobby methods start each step, and RunUntil then advances every client until the awaited state
 * shows or the frame limit runs out, as replies arrive some frames later.
 */
#include "lobby/lobby_rules.h"
#include "lobby_net_fixture.h"

namespace bv::test {
namespace {

TEST_F(LobbyNetTest, SecondPlayerJoinsThroughTheRoomListAndAnotherVersionSeesNothing) {
  // The server has to start before AddClient, which copies the room server's address and the web
  // counter's port into the new client's settings.
  StartServer();
  Client& a = AddClient("Ann");
  Client& b = AddClient("Ben");
  ASSERT_TRUE(RunUntil([&] { return InLobby(a) && InLobby(b); }));
  EXPECT_TRUE(a.Find("Canvas/RoomPanel")->activeSelf());  // named players see the list at once
  EXPECT_EQ(a.Feedback(), lobby::WaitingText());

  Press(a, a.Find("Canvas/ControlPanel/Create"));
  ASSERT_TRUE(RunUntil([&] { return a.engine->sceneName() == "Level1"; }));
  EXPECT_EQ(a.net().currentRoom()->name, "Level1");

  // The room reaches the second client through the server's list, so its row appears some frames
  // after the room is made.
  ASSERT_TRUE(RunUntil([&] { return b.Rows().size() == 1; }));
  GameObject* row = b.Rows()[0];
  EXPECT_EQ(row->transform().GetChild(1)->gameObject().GetComponent<Text>()->text, "Level1");
  EXPECT_EQ(row->transform().GetChild(0)->GetChild(0)->gameObject().GetComponent<Text>()->text, "1/5");
  EXPECT_EQ(b.Feedback(), "");

  Client& other = AddClient("Oda", "Level1", "0.0.0-other");
  ASSERT_TRUE(RunUntil([&] { return InLobby(other); }));
  // Being in the lobby does not mean a list has arrived. 60 more frames, one second of game time,
  // give the room time to show up if versions were not kept apart.
  Frames(60);
  EXPECT_TRUE(other.net().roomList().empty());
  EXPECT_TRUE(other.Rows().empty());
  EXPECT_EQ(other.Feedback(), lobby::WaitingText());

  Press(b, row);
  ASSERT_TRUE(RunUntil([&] { return b.engine->sceneName() == "Level1" && b.net().inRoom(); }));
  // Each client learns of the join separately, so the first one's player list is awaited on its
  // own.
  ASSERT_TRUE(RunUntil([&] { return a.net().playerList().size() == 2; }));
  EXPECT_EQ(b.net().currentRoom()->name, "Level1");
  EXPECT_EQ(b.net().NickName(b.net().localPlayer()), "Ben");
  EXPECT_TRUE(other.Rows().empty());
}

TEST_F(LobbyNetTest, OfflinePlayLoadsTheLevelWithNoServer) {
  Client& c = AddClient("Solo", "Level1");
  Frames(5);
  {
    EngineScope scope(*c.engine);
    ASSERT_TRUE(c.engine->CallMethod(*c.lobby(), "CreateOffline"));
  }
  // 120 frames are 2 s of game time, a tighter limit than the default 900, as no server has to
  // answer.
  ASSERT_TRUE(RunUntil([&] { return c.engine->sceneName() == "Level1"; }, 120));
  EXPECT_TRUE(c.net().offlineMode());
  EXPECT_EQ(c.net().currentRoom()->name, "Level1");
}

TEST_F(LobbyNetTest, LevelMissingFromTheBuildLeavesItsRoom) {
  Client& c = AddClient("Solo", "Level9");
  // The level is dropped after the lobby has loaded and before the room is made, so the failure
  // comes when the level should load.
  c.engine->content().DropFromBuild("Level9");  // as in a build that leaves the level out
  ASSERT_FALSE(c.engine->content().HasScene("Level9"));
  Frames(2);
  {
    EngineScope scope(*c.engine);
    ASSERT_TRUE(c.engine->CallMethod(*c.lobby(), "CreateOffline"));
  }
  Frames(10);
  EXPECT_EQ(c.engine->sceneName(), "Home1");
  // A room kept after the failed load would leave the player in the lobby screen and in a match at
  // once.
  EXPECT_FALSE(c.net().inRoom());
  EXPECT_TRUE(c.engine->log().Contains("no scene 'Level9' in this build"));
}

TEST_F(LobbyNetTest, OnlinePageIsCountedOnTheServer) {
  StartServer();
  Client& a = AddClient("Ann");
  ASSERT_TRUE(RunUntil([&] { return InLobby(a); }));
  // The screen's online-counter sends once a second after joining the lobby; the ping control too.
  ASSERT_TRUE(RunUntil([&] { return web_.requests() >= 1; }, 400));
  GameObject* ping = a.Find("Canvas/Online/Ping");
  EXPECT_TRUE(ping->activeSelf());  // one player online
  Press(a, ping);
  EXPECT_TRUE(RunUntil([&] { return web_.requests() >= 2; }, 400));
}

}  // namespace
}  // namespace bv::test
