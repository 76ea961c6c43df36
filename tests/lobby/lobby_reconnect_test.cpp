// Players on a real server that goes away and comes back, players who drop out of a match and
// come back, and players who leave a room: each ends in a lobby that works.
#include "../support/raw_peer.h"
#include "lobby/lobby_rules.h"
#include "lobby/server_setting.h"
#include "lobby_net_fixture.h"
#include "match/game_manager.h"
#include "match/quick_start.h"

namespace bv::test {
namespace {

void Call(LobbyNetTest::Client& c, const char* method) {
  EngineScope scope(*c.engine);
  ASSERT_TRUE(c.engine->CallMethod(*c.lobby(), method)) << method;
}

std::string ConnectionLine(const LobbyNetTest::Client& c) { return c.At<Text>("Canvas/Connection")->text; }

bool InMatch(const LobbyNetTest::Client& c, size_t players) {
  return c.engine->sceneName() == "Level1" && c.net().inRoom() && c.net().playerList().size() == players;
}

TEST_F(LobbyNetTest, LobbyFindsItsServerByFlagAndByPreference) {
  StartServer();
  // The flag of any start: kept, and the lobby connects there.
  beforeLobby = [&](Engine& e) {
    NetworkClient::Of(e).settings().server = "127.0.0.1:9";
    EXPECT_EQ(lobby::UseServerFlag(e, server_->address()), "");
  };
  Client& flagged = AddClient("Fay");
  ASSERT_TRUE(RunUntil([&] { return InLobby(flagged); }));
  EXPECT_EQ(flagged.net().serverAddress(), server_->address());
  EXPECT_EQ(flagged.engine->prefs().GetString("server"), server_->address());
  EXPECT_EQ(lobby::ListedServers(flagged.engine->prefs()), std::vector<std::string>{server_->address()});

  // A later start with no flag: the stored choice.
  beforeLobby = [&](Engine& e) {
    NetworkClient::Of(e).settings().server = "127.0.0.1:9";
    e.prefs().SetString("server", server_->address());
  };
  Client& stored = AddClient("Sol");
  ASSERT_TRUE(RunUntil([&] { return InLobby(stored); }));
  EXPECT_EQ(stored.net().serverAddress(), server_->address());
  EXPECT_EQ(stored.net().playersOnline(), 2);

  // A bad flag is refused and changes nothing.
  EngineScope scope(*stored.engine);
  EXPECT_NE(lobby::UseServerFlag(*stored.engine, "host:99999"), "");
  EXPECT_NE(lobby::UseServerFlag(*stored.engine, "bad host:1"), "");
  EXPECT_EQ(stored.engine->prefs().GetString("server"), server_->address());
}

TEST_F(LobbyNetTest, ServerRestartBringsPlayersBackToAWorkingLobby) {
  for (bool inMatch : {false, true}) {
    SCOPED_TRACE(inMatch ? "players in a match" : "players in the lobby");
    clients.clear();
    StartServer();
    uint16_t port = server_->port();
    Client& a = AddClient("Ann");
    Client& b = AddClient("Ben");
    ASSERT_TRUE(RunUntil([&] { return InLobby(a) && InLobby(b); }));
    if (inMatch) {
      Call(a, "CreateGameRoom");
      ASSERT_TRUE(RunUntil([&] { return b.Rows().size() == 1; }));
      Press(b, b.Rows()[0]);
      ASSERT_TRUE(RunUntil([&] { return InMatch(a, 2) && InMatch(b, 2); }));
    }

    if (!inMatch) {
      Client& host = AddClient("Hal");
      ASSERT_TRUE(RunUntil([&] { return InLobby(host); }));
      Call(host, "CreateGameRoom");
      ASSERT_TRUE(RunUntil([&] { return a.Rows().size() == 1; }));
      host.net().settings().rejoinSeconds = 0;  // stays out of the room the others make later
    }
    StopServer();
    // Nobody answers: both keep trying, waiting longer each time, and say so.
    ASSERT_TRUE(
        RunUntil([&] { return a.net().reconnectAttempt() >= 3 && b.net().reconnectAttempt() >= 3; }, 6000));
    EXPECT_FALSE(a.net().inRoom());
    if (inMatch) {
      EXPECT_EQ(a.engine->sceneName(), "Levels");  // a lost match ends as leaving it does
      ASSERT_TRUE(a.engine->LoadSceneNow("Home1"));
    }
    ASSERT_TRUE(RunUntil(
        [&] {
          return a.net().reconnecting() && ConnectionLine(a).find("Trying again in") != std::string::npos;
        },
        3000))
        << ConnectionLine(a);
    EXPECT_TRUE(a.Find("Canvas/Reconnect")->activeSelf());
    EXPECT_EQ(a.At<Text>("Canvas/Online/Count")->text, "0");  // nothing left over from the lost server
    EXPECT_TRUE(a.Rows().empty());
    EXPECT_TRUE(a.engine->log().Contains("trying " + a.net().serverAddress() + " again in 4 s (attempt 3)"));

    StartServerAgain(port);
    {
      // The reconnect control does not wait for the next turn.
      EngineScope scope(*a.engine);
      Call(a, "Reconnect");
    }
    ASSERT_TRUE(RunUntil([&] { return a.net().connected() && b.net().connected(); }, 6000));
    if (inMatch) {
      // Their room went with the old server: nothing to go back into.
      // (Or, as game time runs fast here, it was too long ago to try.)
      ASSERT_TRUE(RunUntil([&] {
        return b.engine->log().Contains("could not go back into the room") ||
               b.engine->log().Contains("too long away");
      }));
      EXPECT_FALSE(b.net().inRoom());
      ASSERT_TRUE(b.engine->LoadSceneNow("Home1"));
    }
    ASSERT_TRUE(RunUntil([&] { return InLobby(a) && InLobby(b); }));
    EXPECT_EQ(ConnectionLine(a).rfind("Connected to " + server_->address(), 0), 0u) << ConnectionLine(a);
    EXPECT_FALSE(a.Find("Canvas/Reconnect")->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return a.net().playersOnline() == (inMatch ? 2 : 3); }));

    // And they meet again through the room list.
    Call(a, "CreateGameRoom");
    ASSERT_TRUE(RunUntil([&] { return b.Rows().size() == 1; }));
    Press(b, b.Rows()[0]);
    ASSERT_TRUE(RunUntil([&] { return InMatch(a, 2) && InMatch(b, 2); }));
    clients.clear();
    StopServer();
  }
}

TEST_F(LobbyNetTest, DroppedPlayerComesBackIntoTheSameRoomWithinThirtySeconds) {
  for (bool tooLate : {false, true}) {
    SCOPED_TRACE(tooLate ? "away too long" : "back at once");
    clients.clear();
    StartServer();
    Client& a = AddClient("Ann");
    Client& b = AddClient("Ben");
    ASSERT_TRUE(RunUntil([&] { return InLobby(a) && InLobby(b); }));
    Call(a, "CreateGameRoom");
    ASSERT_TRUE(RunUntil([&] { return b.Rows().size() == 1; }));
    Press(b, b.Rows()[0]);
    ASSERT_TRUE(RunUntil([&] { return InMatch(a, 2) && InMatch(b, 2); }));
    int32_t oldActor = b.net().localPlayer().actor;

    if (tooLate) b.net().settings().rejoinSeconds = 0.5;  // the first retry comes a second later
    {
      EngineScope scope(*b.engine);
      b.net().SimulateLinkLoss();
    }
    EXPECT_EQ(b.net().rejoinRoom(), "Level1");
    if (tooLate) {
      ASSERT_TRUE(RunUntil([&] { return b.net().connected(); }));
      ASSERT_TRUE(RunUntil([&] { return b.engine->log().Contains("too long away"); }));
      Frames(30);
      EXPECT_FALSE(b.net().inRoom());
      EXPECT_EQ(b.engine->sceneName(), "Levels");
    } else {
      // Back in the room with a new fighter; the server still holds the old link until it times out.
      ASSERT_TRUE(RunUntil([&] { return b.engine->sceneName() == "Level1" && b.net().inRoom(); }));
      EXPECT_EQ(b.net().currentRoom()->name, "Level1");
      EXPECT_NE(b.net().localPlayer().actor, oldActor);
      PlayerRef back = b.net().localPlayer();
      ASSERT_TRUE(RunUntil([&] { return a.net().FindPlayer(back) != nullptr; }));
      EXPECT_EQ(a.net().NickName(back), "Ben");
      EXPECT_TRUE(b.net().FindPlayer(a.net().localPlayer()));
    }
    clients.clear();
    StopServer();
  }
}

TEST_F(LobbyNetTest, LeavingAQuickStartMatchComesBackToTheRoomList) {
  StartServer();
  Client& host = AddClient("Hal");
  ASSERT_TRUE(RunUntil([&] { return InLobby(host); }));
  Call(host, "CreateGameRoom");
  ASSERT_TRUE(RunUntil([&] { return InMatch(host, 1); }));

  // Straight into a match, never through the lobby.
  Client& q = AddClient("Quinn");
  {
    EngineScope scope(*q.engine);
    q.net().Disconnect();
  }
  ASSERT_TRUE(RunUntil([&] { return q.net().state() == ClientState::Disconnected; }));
  QuickStartOptions quick;
  quick.level = "Level1";
  quick.room = "duel";
  quick.server = server_->address();
  ASSERT_EQ(StartQuickMatch(*q.engine, quick), "");
  ASSERT_TRUE(RunUntil([&] { return q.engine->sceneName() == "Level1" && q.net().inRoom(); }));
  EXPECT_FALSE(q.net().insideLobby());

  {
    EngineScope scope(*q.engine);
    GameManager* gm = q.engine->FindObjectOfType<GameManager>();
    ASSERT_TRUE(gm);
    gm->LeaveRoom();
  }
  ASSERT_TRUE(RunUntil([&] { return q.engine->sceneName() == "Levels" && !q.net().inRoom(); }));
  ASSERT_TRUE(q.engine->LoadSceneNow("Home1"));
  ASSERT_TRUE(RunUntil([&] { return InLobby(q) && q.Rows().size() == 1; }));
  EXPECT_EQ(q.Rows()[0]->transform().GetChild(1)->gameObject().GetComponent<Text>()->text, "Level1");
  EXPECT_EQ(q.Feedback(), "");
}

TEST_F(LobbyNetTest, QuickMatchFillsTheFullestRoomBeforeOpeningAnother) {
  StartServer();
  // Four players in the level's room, one in a room of another level.
  std::vector<std::unique_ptr<RawPeer>> peers;
  auto seat = [&](const std::string& room) {
    peers.push_back(std::make_unique<RawPeer>(server_->address()));
    ASSERT_TRUE(peers.back()->WaitConnected());
    peers.back()->Send(net::Hello{net::kProtocolVersion, BV_VERSION, "p" + std::to_string(peers.size())},
                       net::EnterRoom{room, 5, static_cast<uint8_t>(net::JoinMode::JoinOrCreate)});
  };
  for (int i = 0; i < 4; ++i) seat("Level1");
  seat("Level10");
  auto pump = [&] {
    for (auto& p : peers) p->Poll(0);
  };
  auto listed = [&](const Client& c, const std::string& room, int players) {
    for (auto& r : c.net().roomList())
      if (r.name == room) return r.playerCount == players;
    return false;
  };

  Client& q1 = AddClient("Q1");
  Client& q2 = AddClient("Q2");
  Client& q3 = AddClient("Q3");
  ASSERT_TRUE(RunUntil([&] {
    pump();
    return InLobby(q1) && InLobby(q2) && InLobby(q3) && listed(q1, "Level1", 4) && listed(q1, "Level10", 1);
  }));
  Call(q1, "QuickMatch");
  ASSERT_TRUE(RunUntil([&] {
    pump();
    return q1.net().inRoom() && listed(q2, "Level1", 5);
  }));
  EXPECT_EQ(q1.net().currentRoom()->name, "Level1");

  // The level's room is full now: the next player opens a second one, the one after joins it.
  Call(q2, "QuickMatch");
  ASSERT_TRUE(RunUntil([&] {
    pump();
    return q2.net().inRoom() && listed(q3, "Level1 2", 1);
  }));
  EXPECT_EQ(q2.net().currentRoom()->name, "Level1 2");
  EXPECT_TRUE(q2.engine->log().Contains("quick match opens room 'Level1 2'"));
  Call(q3, "QuickMatch");
  ASSERT_TRUE(RunUntil([&] {
    pump();
    return q3.net().inRoom();
  }));
  EXPECT_EQ(q3.net().currentRoom()->name, "Level1 2");
}

}  // namespace
}  // namespace bv::test
