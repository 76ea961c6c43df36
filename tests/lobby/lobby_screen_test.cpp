/*
 * Plays the lobby screen through whole engine clients: tests type into fields, press buttons or
 * call lobby methods by name, then read the texts, panels, settings and log that result. Tests
 * that go online start the server before adding clients; without one, a client runs into its
 * failed connection. Whatever depends on the network is awaited with RunUntil, while Frames runs a
 * fixed number of steps. Direct work on a client's objects is done inside an EngineScope for that
 * client's engine.
 */
#include "../support/raw_peer.h"
#include "frontend/animate_controller.h"
#include "lobby/connection_status.h"
#include "lobby/lobby_rules.h"
#include "lobby_net_fixture.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/screen.h"
#include "progress/game_control.h"

namespace bv::test {
namespace {

// Invokes a lobby method by its name, as text. A failed ASSERT here leaves only this helper, so
// the calling test runs on and its later checks may fail too.
void Call(LobbyNetTest::Client& c, const char* method) {
  EngineScope scope(*c.engine);
  ASSERT_TRUE(c.engine->CallMethod(*c.lobby(), method)) << method;
}

// Goes through a whole edit, from focus to leaving the field. The old text is cleared first, so
// the new text replaces it; with an empty text only the clearing remains.
void TypeInto(LobbyNetTest::Client& c, const std::string& field, const std::string& text) {
  EngineScope scope(*c.engine);
  InputField* f = c.At<InputField>(field);
  ASSERT_TRUE(f);
  f->ActivateInputField();
  f->SetText("");
  f->Type(text);
  f->DeactivateInputField();
}

bool Logged(const LobbyNetTest::Client& c, const std::string& fragment) {
  return c.engine->log().Contains(fragment);
}

// Until a name is given both panels stay hidden and the animator's "jalan" is true; entering one
// turns all three around.
TEST_F(LobbyNetTest, NameGateHidesTheListUntilANameIsEntered) {
  Client& c = AddClient("");
  Frames(2);
  LobbyController* lobby = c.lobby();
  EXPECT_FALSE(c.Find("Canvas/RoomPanel")->activeSelf());
  EXPECT_FALSE(c.Find("Canvas/ControlPanel")->activeSelf());
  ASSERT_TRUE(lobby->anmt);
  EXPECT_TRUE(lobby->anmt->GetBool("jalan"));

  TypeInto(c, "Canvas/NamePanel/NameField", "Kim");
  Frames(2);
  EXPECT_TRUE(c.Find("Canvas/RoomPanel")->activeSelf());
  EXPECT_TRUE(c.Find("Canvas/ControlPanel")->activeSelf());
  EXPECT_FALSE(lobby->anmt->GetBool("jalan"));
  EXPECT_EQ(c.engine->prefs().GetString("playerName"), "Kim");
  EXPECT_EQ(c.net().nickName(), "Kim");
  {
    EngineScope scope(*c.engine);
    EXPECT_TRUE(GameControl::control()->telahdiberinama);
  }

  // Clearing the field: SetPlayerName ignores it, UpdatePlayerName stores it.
  TypeInto(c, "Canvas/NamePanel/NameField", "");
  EXPECT_EQ(c.engine->prefs().GetString("playerName"), "Kim");
  Call(c, "UpdatePlayerName");
  EXPECT_EQ(c.engine->prefs().GetString("playerName"), "");
  EXPECT_EQ(c.net().nickName(), "");
  // With the name now empty, selesaiTulis closes the gate again and hides the list.
  Call(c, "selesaiTulis");
  EXPECT_FALSE(c.Find("Canvas/RoomPanel")->activeSelf());
}

// A stored choice in which no level is found, such as "junk", ends up as Level1 for both the room
// and the label.
TEST_F(LobbyNetTest, StoredLevelPicksTheRoomAndTheLabel) {
  const struct {
    const char* stored;
    const char* level;
    const char* label;
  } cases[] = {{"Level10", "Level10", "Level10"},
               {"Level4", "Level4", "Level4"},
               {"", "Level1", "Level1"},
               {"junk", "Level1", "Level1"}};
  for (auto& k : cases) {
    Client& c = AddClient("Kim", k.stored);
    EXPECT_EQ(c.lobby()->LevelBrapa, k.level) << k.stored;
    EXPECT_EQ(c.At<Text>("Canvas/Level")->text, k.label) << k.stored;
  }
}

TEST_F(LobbyNetTest, TypedRoomNameMakesANewRoomAndATakenNameIsShownBesideTheLog) {
  StartServer();
  Client& a = AddClient("Ann", "Level1");
  Client& b = AddClient("Ben", "Level1");
  // Both have to be in the lobby first, as the button creates a room only from there; pressed
  // while offline it merely reconnects.
  ASSERT_TRUE(RunUntil([&] { return InLobby(a) && InLobby(b); }));
  TypeInto(a, "Canvas/ControlPanel/RoomField", "fun");
  Call(a, "CreateGameRoom");
  ASSERT_TRUE(RunUntil([&] { return a.engine->sceneName() == "Level1" || a.net().inRoom(); }));
  EXPECT_EQ(a.net().currentRoom()->name, "Level1 fun");
  EXPECT_EQ(a.net().currentRoom()->maxPlayers, 5);

  TypeInto(b, "Canvas/ControlPanel/RoomField", "fun");
  Call(b, "CreateGameRoom");
  ASSERT_TRUE(RunUntil([&] { return Logged(b, "creating the room failed"); }));
  // The extra frames give a wrongly entered room or a scene change time to show before the checks
  // below.
  Frames(10);
  EXPECT_FALSE(b.net().inRoom());
  EXPECT_EQ(b.engine->sceneName(), "Home1");
  EXPECT_EQ(b.Feedback().find("fail"), std::string::npos);  // the room list's own text stays
  EXPECT_EQ(b.At<Text>("Canvas/RoomPanel/Notice")->text,
            lobby::RoomFailureText(true, "Level1 fun", net::ErrorCode::NameTaken));

  // Without a typed name every player of the level meets in the level's own room.
  TypeInto(b, "Canvas/ControlPanel/RoomField", "");
  Call(b, "CreateGameRoom");
  // No frame has run since the press, so the line is cleared by the press itself and not by the
  // server's answer.
  EXPECT_EQ(b.At<Text>("Canvas/RoomPanel/Notice")->text, "");  // a new press clears the line
  ASSERT_TRUE(RunUntil([&] { return b.net().inRoom(); }));
  EXPECT_EQ(b.net().currentRoom()->name, "Level1");
}

TEST_F(LobbyNetTest, RowsFollowTheCountsAndMarkFullRooms) {
  StartServer();
  Client& a = AddClient("Ann");
  Client& watcher = AddClient("Wes");
  ASSERT_TRUE(RunUntil([&] { return InLobby(a) && InLobby(watcher); }));
  Call(a, "CreateGameRoom");
  ASSERT_TRUE(RunUntil([&] { return watcher.Rows().size() == 1; }));
  // The count is reached by position, the first child of the row's first child, so reordering the
  // row's children breaks this lookup. The full mark is found by name.
  auto count = [&](size_t i) {
    return watcher.Rows()[i]->transform().GetChild(0)->GetChild(0)->gameObject().GetComponent<Text>()->text;
  };
  auto full = [&](size_t i) {
    return watcher.Rows()[i]->transform().Find("Full")->gameObject().activeSelf();
  };
  EXPECT_EQ(count(0), "1/5");
  EXPECT_FALSE(full(0));
  Client& b = AddClient("Ben");
  ASSERT_TRUE(RunUntil([&] { return InLobby(b); }));
  // The same call that opened the room for Ann lets Ben join it, since neither typed a name.
  Call(b, "CreateGameRoom");
  // Same number of rooms, new count: the row follows it.
  ASSERT_TRUE(RunUntil([&] { return watcher.Rows().size() == 1 && count(0) == "2/5"; }));
  EXPECT_EQ(watcher.lobby()->currentRoomListCount, 1);

  // A room with no space left is marked, and pressing it says why nothing happens.
  RawPeer tiny(server_->address());
  ASSERT_TRUE(tiny.WaitConnected());
  tiny.Send(net::Hello{net::kProtocolVersion, BV_VERSION, "Tia"},
            net::EnterRoom{"Level1 tiny", 1, static_cast<uint8_t>(net::JoinMode::Create)});
  ASSERT_TRUE(RunUntil([&] {
    // The peer is not one of the fixture's clients, so the wait has to poll it by hand.
    tiny.Poll(0);
    return watcher.Rows().size() == 2;
  }));
  // The list order is not assumed; rows are taken to stand in the order of roomList(). With
  // exactly two rows, 1 - tinyRow is the other one.
  size_t tinyRow = watcher.net().roomList()[0].name == "Level1 tiny" ? 0 : 1;
  EXPECT_EQ(count(tinyRow), "1/1");
  EXPECT_TRUE(full(tinyRow));
  EXPECT_FALSE(full(1 - tinyRow));
  Press(watcher, watcher.Rows()[tinyRow]);
  ASSERT_TRUE(RunUntil([&] { return !watcher.At<Text>("Canvas/RoomPanel/Notice")->text.empty(); }));
  EXPECT_EQ(watcher.At<Text>("Canvas/RoomPanel/Notice")->text,
            lobby::RoomFailureText(false, "Level1 tiny", net::ErrorCode::RoomFull));
  EXPECT_TRUE(Logged(watcher, "joining the room failed"));  // the log keeps its words
  EXPECT_FALSE(watcher.net().inRoom());
}

// Loading Home1 again must leave the connection as it is, both for a player in the lobby and for
// one who has disconnected. A second attempt to connect would show in the log or in the state.
TEST_F(LobbyNetTest, ReturningToTheLobbyDoesNotReconnect) {
  StartServer();
  Client& a = AddClient("Ann");
  ASSERT_TRUE(RunUntil([&] { return InLobby(a); }));
  ASSERT_TRUE(a.engine->LoadSceneNow("Home1"));
  Frames(3);
  EXPECT_EQ(a.net().state(), ClientState::JoinedLobby);
  EXPECT_FALSE(Logged(a, "already connected"));

  {
    EngineScope scope(*a.engine);
    a.net().Disconnect();
  }
  ASSERT_TRUE(RunUntil([&] { return a.net().state() == ClientState::Disconnected; }));
  ASSERT_TRUE(a.engine->LoadSceneNow("Home1"));
  // Half a second at 60 frames a second, so that a delayed reconnect would be noticed too.
  Frames(30);
  EXPECT_EQ(a.net().state(), ClientState::Disconnected);
  EXPECT_EQ(a.Feedback(),
            "Not connected. Check console output. Detailed connection state: Disconnected Server: " +
                a.net().serverAddress());
}

TEST_F(LobbyNetTest, StatusTextsWhileConnectingAndAfterAFailure) {
  Client& c = AddClient("Kim");  // nothing answers at its server address
  Frames(1);
  EXPECT_EQ(c.Feedback(), lobby::ConnectingText(c.net().serverAddress()));
  EXPECT_EQ(c.At<Text>("Canvas/Status")->text, "Status: ConnectingToMaster");
  EXPECT_FALSE(c.Find("Canvas/Ready")->activeSelf());
  EXPECT_FALSE(c.Find("Canvas/Retry")->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return c.lobby()->bConnectFailed; }, 3000));
  // The flag can be set before the screen has written its text, so one more frame runs first.
  Frames(1);
  EXPECT_EQ(c.Feedback(), lobby::kConnectFailedText);
}

TEST_F(LobbyNetTest, CreateFromOfflineGoesBackOnlineAndCreatesNothing) {
  StartServer();
  Client& a = AddClient("Ann");
  ASSERT_TRUE(RunUntil([&] { return InLobby(a); }));
  {
    EngineScope scope(*a.engine);
    a.net().SetOfflineMode(true);
  }
  Frames(2);
  // The press is used up by leaving offline mode. The client stays disconnected for at least 0.2
  // s, then reaches the lobby without a room, so creating one takes another press.
  Call(a, "CreateGameRoom");
  EXPECT_FALSE(a.net().offlineMode());
  Frames(12);  // 0.2 s: still waiting
  EXPECT_EQ(a.net().state(), ClientState::Disconnected);
  ASSERT_TRUE(RunUntil([&] { return InLobby(a); }));
  EXPECT_FALSE(a.net().inRoom());
}

TEST_F(LobbyNetTest, ServerFullPanelOpensAndCloses) {
  Client& c = AddClient("Kim");
  GameConnect* connect = c.engine->FindObjectOfType<GameConnect>();
  ASSERT_TRUE(connect);
  EngineScope scope(*c.engine);
  // Calling the handler directly stands in for a server that has run out of places.
  connect->OnMaxUsersReached();
  EXPECT_TRUE(c.Find("Canvas/ServerFull")->activeSelf());
  c.At<Button>("Canvas/ServerFull/Close")->Press();
  EXPECT_FALSE(c.Find("Canvas/ServerFull")->activeSelf());
}

}  // namespace
}  // namespace bv::test

namespace bv::test {
namespace {

TEST(LobbyStart, StoredVolumeHoldsFromTheFirstScreenAndFullScreenStaysAsSet) {
  auto dir = FreshTempDir("lobby-start");
  EngineConfig cfg;
  cfg.contentDir = BV_CONTENT_DIR;
  cfg.dataDir = dir;
  cfg.echoLog = false;
  {
    // The first engine lives in its own block, so it has saved and is gone before the second opens
    // the same data folder.
    Engine first(cfg);
    first.prefs().SetFloat("volume", 0.3f);
    first.prefs().Save();
  }
  Engine engine(cfg);
  EngineScope scope(engine);
  InstallGame(engine);
  EXPECT_FLOAT_EQ(AudioOf(engine).listenerVolume(), 0.3f);  // before any level's menu
  // Set before GameControl and Home1 are loaded, so that either of them resetting it would be
  // caught.
  Screen::SetFullScreen(true);
  ASSERT_TRUE(engine.Instantiate("GameControl"));
  ASSERT_TRUE(engine.LoadSceneNow("Home1"));
  engine.Frame(1.0f / 60);
  EXPECT_TRUE(Screen::fullScreen());
  EXPECT_TRUE(Screen::systemBarsShown());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bv::test

namespace bv::test {
namespace {

// The two bot buttons step their own settings 0..4 and round again, each label saying its own.
TEST_F(LobbyNetTest, BotButtonsStepTheirOwnSettings) {
  Client& c = AddClient("Kim");
  Frames(2);
  EngineScope scope(*c.engine);
  struct Case {
    const char* button;
    const char* pref;
    const char* label;
  };
  for (const Case& k : {Case{"Canvas/ControlPanel/RoomBots", "roomBots", "Room bots: "},
                        Case{"Canvas/ControlPanel/OfflineBots", "offlineBots", "Bots: "}}) {
    SCOPED_TRACE(k.button);
    Button* b = c.At<Button>(k.button);
    Text* t = c.At<Text>(std::string(k.button) + "/Label");
    ASSERT_TRUE(b && t);
    // Five presses starting from 0 go through the whole range and back.
    for (int expect : {1, 2, 3, 4, 0}) {
      b->Press();
      // The default of -1 tells a setting that was never written from a stored 0, which matters on
      // the last press.
      EXPECT_EQ(c.engine->prefs().GetInt(k.pref, -1), expect);
      EXPECT_EQ(t->text, k.label + std::to_string(expect));
    }
  }
  EXPECT_EQ(c.engine->prefs().GetInt("roomBots", -1), 0);
}

}  // namespace
}  // namespace bv::test
