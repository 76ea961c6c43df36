/*
 * Takes clients through the duel's entry and exit by pressing the interface's own buttons: the
 * level select's duel button, the lobby's start button, the button on a listed room's row and the
 * duel's leave button. OpenLobby brings a client as far as a connected lobby; the test then
 * presses a button inside that client's EngineScope and steps the clients together with RunUntil
 * until the effect shows. A third client stays in a level's room, so that the room list and the
 * tokens can be checked against a game that is not a duel.
 */
#include "sequence/duel_lobby.h"
#include "duel_fixture.h"
#include "lobby/lobby_controller.h"
#include "platform/ui/controls.h"

namespace bv::test {
namespace {

Button* ButtonAt(Engine& e, const char* path) {
  GameObject* go = e.Find(path);
  return go ? go->GetComponent<Button>() : nullptr;
}

class DuelLobbyTest : public DuelNetTest {
 protected:
  // From the level select's duel button into the duel lobby, connected to the test's server.
  Client& OpenLobby(const std::string& nick) {
    // The returned reference stays good when further clients are added: clients is a deque, and
    // push_back on a deque leaves references to its elements valid.
    Client& c = AddClient(nick);
    EngineScope scope(*c.engine);
    c.net().settings().server = server->address();
    c.engine->prefs().SetString("playerName", nick);
    EXPECT_TRUE(c.engine->LoadSceneNow("Levels"));
    c.engine->Frame(1.0f / 60);
    Button* duel = ButtonAt(*c.engine, "Canvas/Duel");
    EXPECT_TRUE(duel) << "the level select has a duel button";
    if (duel) duel->Press();
    EXPECT_TRUE(RunUntil([&] { return c.engine->sceneName() == "DuelLobby" && c.net().insideLobby(); }))
        << LogText(c);
    return c;
  }
  static int RoomRows(Client& c) {
    GameObject* list = c.engine->Find("Canvas/Rooms/List");
    int n = 0;
    // Skips rows that are already destroyed, so a row on its way out is not taken for a listed
    // room.
    for (Transform* row : list->transform().children()) n += !row->gameObject().destroyed();
    return n;
  }
};

TEST_F(DuelLobbyTest, TwoPlayersMeetThroughTheLobbyAndLevelRoomsStayOut) {
  // A level's room on the same server: the duel lobby never lists it.
  Client& fighter = AddClient("Fay");
  {
    EngineScope scope(*fighter.engine);
    fighter.net().settings().server = server->address();
    fighter.net().ConnectUsingSettings(BV_VERSION);
    ASSERT_TRUE(RunUntil([&] { return fighter.net().state() == ClientState::ConnectedToMaster; }));
    fighter.net().JoinOrCreateRoom("Level1", {.maxPlayers = 5});
    ASSERT_TRUE(RunUntil([&] { return fighter.net().inRoom(); }));
  }
  Client& ann = OpenLobby("Ann");
  ASSERT_TRUE(ann.engine->FindObjectOfType<DuelLobby>());
  {
    EngineScope scope(*ann.engine);
    ButtonAt(*ann.engine, "Canvas/Panel/Start")->Press();
  }
  ASSERT_TRUE(RunUntil([&] { return ann.engine->sceneName() == "Duel" && OwnToken(ann); })) << LogText(ann);
  EXPECT_EQ(ann.net().currentRoom()->name, "Duel");
  EXPECT_EQ(ann.net().currentRoom()->maxPlayers, 2);

  Client& bob = OpenLobby("Bob");
  // Two rooms are open on the server here, Level1 and Duel, so a count of one shows that the
  // level's room was filtered out.
  ASSERT_TRUE(RunUntil([&] { return RoomRows(bob) == 1; })) << "only the duel room is listed";
  auto* join = bob.engine->Find("Canvas/Rooms/List")->GetComponentInChildren<RoomToJoinController>();
  ASSERT_TRUE(join);
  EXPECT_EQ(join->roomName, "Duel");
  {
    EngineScope scope(*bob.engine);
    join->gameObject().GetComponent<Button>()->Press();
  }
  // The order of the conditions matters: each token is known to exist before its PlayerInfo is
  // read. The name has its own condition because the token alone does not show that it has
  // arrived.
  ASSERT_TRUE(RunUntil([&] {
    return bob.engine->sceneName() == "Duel" && OwnToken(bob) && OtherToken(bob) && OtherToken(ann) &&
           OtherToken(ann)->GetComponent<PlayerInfo>()->_player_name == "Bob";
  })) << LogText(bob);
  EXPECT_EQ(fighter.net().currentRoom()->name, "Level1");
  EXPECT_EQ(CountTagged(*fighter.engine, "Player"), 0) << "the level's player sees no duel token";

  // The leave button goes back to the level select; the other player stays in the duel.
  {
    EngineScope scope(*bob.engine);
    ButtonAt(*bob.engine, "HUD/Leave")->Press();
  }
  ASSERT_TRUE(RunUntil([&] { return bob.engine->sceneName() == "Levels" && !OtherToken(ann); }));
  EXPECT_EQ(ann.engine->sceneName(), "Duel");
  ASSERT_TRUE(RunUntil([&] { return bob.net().insideLobby() && !bob.net().roomList().empty(); }))
      << "back in the lobby, Bob sees the open rooms again";
}

}  // namespace
}  // namespace bv::test
