/*
 * Plays the life of a room through real clients against one loopback server: lobby lists, joins
 * and refusals, the change of master, player properties, the user limit, offline play and a lost
 * server. Each test starts the server, adds clients, acts on one and then pumps frames until the
 * effect shows up in another client's state or event log. Nothing crosses between engines without
 * those frames, so remote state is checked after a wait. Actor numbers follow the order of
 * joining, which is why tests join one client at a time.
 */
#include "net_fixture.h"

namespace bv::test {
namespace {

TEST_F(NetTest, LobbyListsRoomsAndCountsPerGameVersion) {
  StartServer();
  Client& a = AddClient("ann");
  Client& b = AddClient("bob");
  Client& other = AddClient("old", "0.9");
  for (Client* c : {&a, &b, &other}) c->net().JoinLobby();
  // Three users are online, but the counts are split by version: two on 1.0 and one on 0.9.
  ASSERT_TRUE(PumpUntil([&] { return b.net().playersOnline() == 2 && other.net().playersOnline() == 1; }));
  EXPECT_EQ(b.net().state(), ClientState::JoinedLobby);
  EXPECT_STREQ(b.net().stateName(), "JoinedLobby");

  ASSERT_TRUE(JoinRoom(a, "Level3"));
  ASSERT_TRUE(PumpUntil([&] { return !b.net().roomList().empty(); }));
  // Refers into the client's own list, so it is read before any more frames run and can change
  // that list.
  const RoomInfo& r = b.net().roomList().front();
  EXPECT_EQ(r.name, "Level3");
  EXPECT_EQ(r.playerCount, 1);
  EXPECT_EQ(r.maxPlayers, 5);
  // Another version never sees the room, and cannot join it by name.
  Settle();
  // Only means something after the settling above; without it the list could be empty just because
  // no update had arrived yet.
  EXPECT_TRUE(other.net().roomList().empty());
  other.net().JoinRoom("Level3");
  ASSERT_TRUE(PumpUntil(
      [&] { return other.events->Has("JoinFailed:" + std::to_string(int(net::ErrorCode::RoomMissing))); }));

  ASSERT_TRUE(JoinRoom(b, "Level3"));
  // ann joined first and is actor 1, which also makes her the master; bob is actor 2.
  EXPECT_EQ(b.net().playerList(), (std::vector<PlayerRef>{PlayerRef(1), PlayerRef(2)}));
  EXPECT_EQ(b.net().NickName(PlayerRef(1)), "ann");
  EXPECT_TRUE(a.net().isMasterClient());
  EXPECT_FALSE(b.net().isMasterClient());
}

TEST_F(NetTest, RoomOperationsFailWithDistinctErrors) {
  StartServer();
  Client& owner = AddClient("owner");
  Client& x = AddClient("x");
  ASSERT_TRUE(JoinRoom(owner, "Solo", 1));
  owner.net().CreateRoom("Closed");  // refused: already in a room
  Client& closer = AddClient("closer");
  ASSERT_TRUE(JoinRoom(closer, "Shut"));
  closer.net().SetRoomOpen(false);
  // The closing has to reach the server before x tries the room, and the test has no event to wait
  // for.
  Settle();

  // Solo holds its one allowed player, so creating it again hits the name while joining it hits
  // the limit. Shut exists but is closed, so JoinOrCreateRoom fails instead of making a second
  // room of that name.
  const struct {
    std::function<void()> op;
    std::string event;
  } cases[] = {
      {[&] { x.net().CreateRoom("Solo"); }, "CreateFailed:" + std::to_string(int(net::ErrorCode::NameTaken))},
      {[&] { x.net().JoinRoom("Solo"); }, "JoinFailed:" + std::to_string(int(net::ErrorCode::RoomFull))},
      {[&] { x.net().JoinRoom("Nowhere"); },
       "JoinFailed:" + std::to_string(int(net::ErrorCode::RoomMissing))},
      {[&] { x.net().JoinOrCreateRoom("Shut"); },
       "JoinFailed:" + std::to_string(int(net::ErrorCode::RoomClosed))},
  };
  for (auto& c : cases) {
    // Drops what earlier cases left, so only an answer to this operation can satisfy the wait.
    x.events->events.clear();
    c.op();
    EXPECT_TRUE(PumpUntil([&] { return x.events->Has(c.event); })) << c.event;
    EXPECT_FALSE(x.net().inRoom());
  }
  // Refused on the client itself: the call returns false at once, with no frames pumped.
  EXPECT_FALSE(owner.net().CreateRoom("Again"));
}

TEST_F(NetTest, MasterPassesToEarliestJoinerAndLeaversObjectsGo) {
  StartServer();
  Client& a = AddClient("a");
  Client& b = AddClient("b");
  Client& c = AddClient("c");
  // JoinRoom waits for each entry before the next starts, which fixes the numbers: a is 1, b is 2,
  // c is 3. The events expected below depend on it.
  for (Client* x : {&a, &b, &c}) ASSERT_TRUE(JoinRoom(*x, "R"));
  ASSERT_NE(a.net().Instantiate("TestFighter", {1, 2}), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return b.FighterCount() == 1 && c.FighterCount() == 1; }));

  a.net().LeaveRoom();
  // Waits for the new master on both remaining clients; the PlayerLeft check below adds no wait,
  // so that event must have come by then.
  ASSERT_TRUE(PumpUntil(
      [&] { return a.events->Has("Left") && b.events->Has("Master:2") && c.events->Has("Master:2"); }));
  EXPECT_TRUE(b.net().isMasterClient());
  EXPECT_TRUE(c.events->Has("PlayerLeft:1"));
  // One more frame before counting, so that removals begun in the last one have taken effect.
  Pump(1);
  EXPECT_EQ(b.FighterCount(), 0u);
  EXPECT_EQ(c.FighterCount(), 0u);
  EXPECT_EQ(a.FighterCount(), 0u);  // a's own copies go with the room
  // The remaining players keep their numbers; 1 is gone and nobody moves up.
  EXPECT_EQ(c.net().playerList(), (std::vector<PlayerRef>{PlayerRef(2), PlayerRef(3)}));
}

TEST_F(NetTest, PropertiesAreTypedAndReachEveryone) {
  StartServer();
  Client& a = AddClient("a");
  Client& b = AddClient("b");
  ASSERT_TRUE(JoinRoom(a, "P"));
  ASSERT_TRUE(JoinRoom(b, "P"));
  // A player writes its own properties (the master may write anyone's).
  ASSERT_TRUE(b.net().SetPlayerProperties(PlayerRef(2), {{"Kills", 3}, {"Name", std::string("x")}}));
  // The property is null on a's side until the update arrives. Both keys were set in one call, so
  // Name is checked without another wait.
  ASSERT_TRUE(PumpUntil([&] { return a.net().PlayerProperty(PlayerRef(2), "Kills") != nullptr; }));
  EXPECT_EQ(*a.net().PlayerProperty(PlayerRef(2), "Kills"), NetValue(3));
  EXPECT_EQ(*a.net().PlayerProperty(PlayerRef(2), "Name"), NetValue(std::string("x")));
  EXPECT_TRUE(a.events->Has("Props:2"));
  // A late joiner gets the current values with the player list.
  Client& c = AddClient("c");
  ASSERT_TRUE(JoinRoom(c, "P"));
  // No frames run between entering and this check: the values must already be there when inRoom
  // turns true.
  ASSERT_NE(c.net().PlayerProperty(PlayerRef(2), "Kills"), nullptr);
  EXPECT_EQ(*c.net().PlayerProperty(PlayerRef(2), "Kills"), NetValue(3));
}

TEST_F(NetTest, UserLimitRefusesWithItsOwnEvent) {
  server::ServerConfig cfg;
  cfg.maxUsers = 2;
  StartServer(cfg);
  AddClient("a");
  AddClient("b");
  // Not connected by AddClient, which would report a failure when Connected does not come. The
  // first two users already fill the limit of 2.
  Client& c = AddClient("c", "1.0", false);
  c.net().ConnectUsingSettings("1.0");
  ASSERT_TRUE(PumpUntil([&] { return c.events->Has("Disconnected:MaxUsersReached"); }));
  EXPECT_TRUE(c.events->Has("MaxUsers"));
  EXPECT_FALSE(c.events->Has("Connected"));
}

TEST_F(NetTest, UnreachableServerFailsTheConnection) {
  // Not the server being dialled, but AddClient reads its address; the settings are overwritten
  // below.
  StartServer();
  Client& c = AddClient("c", "1.0", false);
  c.net().settings().server = "127.0.0.1:1";
  c.net().settings().connectTimeoutMs = 300;
  c.net().ConnectUsingSettings("1.0");
  // Checked before any frame runs: the attempt starts inside the call, and its failure comes later
  // through the pump.
  EXPECT_EQ(c.net().connectionState(), ConnectionState::Connecting);
  ASSERT_TRUE(PumpUntil([&] { return c.events->Has("Failed:ServerUnreachable"); }, 3000));
  EXPECT_TRUE(c.events->Has("Disconnected:ServerUnreachable"));
  EXPECT_EQ(c.net().state(), ClientState::Disconnected);
}

TEST_F(NetTest, OfflineModeNeedsNoServer) {
  StartServer();
  Client& c = AddClient("solo", "1.0", false);
  c.net().SetOfflineMode(true);
  EXPECT_TRUE(c.net().connected());
  // Offline, entry completes inside the call, so the room state is checked at once; the events are
  // looked for after a frame.
  ASSERT_TRUE(c.net().JoinOrCreateRoom("Level1", {.maxPlayers = 5}));
  EXPECT_TRUE(c.net().inRoom());
  EXPECT_TRUE(c.net().isMasterClient());
  Pump(1);
  EXPECT_TRUE(c.events->Has("Connected"));
  EXPECT_TRUE(c.events->Has("Joined"));
  GameObject* go = c.net().Instantiate("TestFighter", {0, 0});
  ASSERT_NE(go, nullptr);
  auto* f = go->GetComponent<Fighter>();
  EXPECT_TRUE(f->view().isMine());
  f->view().Rpc("Count", RpcTarget::All, 1);
  EXPECT_EQ(f->calls.size(), 1u);  // at once, inside the call
  f->view().Rpc("Count", RpcTarget::AllViaServer, 2);
  EXPECT_EQ(f->calls.size(), 1u);  // loops back between frames
  Pump(1);
  EXPECT_EQ(f->calls, (std::vector<std::string>{"Count(1) from 1", "Count(2) from 1"}));
  ASSERT_TRUE(c.net().SetPlayerProperties(c.net().localPlayer(), {{"Kills", 0}}));
  Pump(1);
  EXPECT_TRUE(c.events->Has("Props:1"));
  ASSERT_TRUE(c.net().LeaveRoom());
  Pump(1);
  EXPECT_TRUE(c.events->Has("Left"));
}

// Sends a call on a fighter of the room in the frame that room goes away.
class CallOnLeave : public NetBehaviour {
  BV_BEHAVIOUR(CallOnLeave)
 public:
  Fighter* fighter = nullptr;
  // heard tells that the callback came at all, without which ran being false would prove nothing.
  // ran tells whether a call was carried out on the spot.
  bool heard = false, ran = false;
  void OnLeftRoom() override {
    heard = true;
    // Compared with the size after both calls, so calls the fighter received earlier do not count.
    size_t before = fighter->calls.size();
    fighter->view().Rpc("Count", RpcTarget::All, 7);
    fighter->view().Rpc("Count", RpcTarget::AllViaServer, 8);
    ran = fighter->calls.size() != before;
  }
};

TEST_F(NetTest, CallsOnObjectsOfALostRoomAreNotRunWithoutASender) {
  StartServer();
  Client& c = AddClient("A");
  ASSERT_TRUE(JoinRoom(c, "lost"));
  GameObject* go = c.net().Instantiate("TestFighter", {0, 0});
  ASSERT_NE(go, nullptr);
  // AddClient registers only the fixture's own types, so this one is added before the component is
  // created.
  c.engine->registry().Register<CallOnLeave>();
  auto& watcher = c.engine->CreateObject("watcher").AddComponent<CallOnLeave>();
  watcher.fighter = go->GetComponent<Fighter>();
  // Ends the room from outside, with no LeaveRoom by the client, so OnLeftRoom comes from the lost
  // connection.
  server_.reset();
  ASSERT_TRUE(PumpUntil([&] { return watcher.heard; }));
  // A call sent through the server loops back between frames when offline, so a late run or a
  // warning about it gets two frames to show up.
  Pump(2);
  EXPECT_FALSE(watcher.ran);
  EXPECT_FALSE(c.engine->log().Contains("Count", LogLevel::Warning));
}

}  // namespace
}  // namespace bv::test
