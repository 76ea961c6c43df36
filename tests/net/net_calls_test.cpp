/*
 * Runs several clients and one server through a shared room and compares what each client's copy
 * of the same fighter received. Calls, streams and scene changes leave one client, pass through
 * the server and are recorded in the fighter's calls and healthSeen lists. Nothing arrives until
 * the clients are pumped, so tests wait for an expected arrival with PumpUntil and then use Settle
 * to let unwanted extras show up. Hand-made peers send what the normal client would not.
 */
#include "net_fixture.h"

namespace bv::test {
namespace {

// Clients are indexed from 0 but actors are numbered from 1 in order of joining, so client 0 is
// actor 1 and its fighter is FighterOf(1) on every client.
class NetRoomTest : public NetTest {
 protected:
  // n clients in room "R", client 0 (the master) owning one fighter that everyone sees.
  void SetUpRoom(int n) {
    StartServer();
    for (int i = 0; i < n; ++i) {
      Client& c = AddClient("p" + std::to_string(i + 1));
      // Set before joining, so that clients entering later follow the master into Arena without
      // loading it themselves.
      c.net().SetAutomaticallySyncScene(true);
      ASSERT_TRUE(JoinRoom(c, "R"));
      if (i == 0) {
        ASSERT_TRUE(c.net().LoadLevel("Arena"));
      }
    }
    // The fighter is created only once everyone is in Arena, so no client is still changing scenes
    // when the object arrives.
    ASSERT_TRUE(PumpUntil([&] {
      for (auto& c : clients_)
        if (c->engine->sceneName() != "Arena") return false;
      return true;
    }));
    ASSERT_NE(clients_[0]->net().Instantiate("TestFighter", {0, 0}), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
      for (auto& c : clients_)
        if (!c->FighterOf(1)) return false;
      return true;
    }));
  }
  // That client's copy of the master's fighter, not the client's own. It must already exist there,
  // as SetUpRoom makes sure for the first n clients.
  Fighter& F(int client) { return *clients_[client]->FighterOf(1); }
};

TEST_F(NetRoomTest, StateLikeRepeatsGoOutOnlyAfterAChangeAnotherCallOrAJoin) {
  SetUpRoom(2);
  // The third counter is for the client that joins late.
  std::vector<int> glows(3, 0);
  auto registerGlow = [&](int client) {
    F(client).view().RegisterRpcFn<>("Glow", &F(client), [&glows, client] { ++glows[client]; },
                                     {.stateLike = true});
  };
  registerGlow(0);
  registerGlow(1);
  Fighter& mine = F(0);
  auto glowFrames = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      mine.view().Rpc("Glow", RpcTarget::All);
      Pump(1);
    }
    Settle();
  };
  glowFrames(20);
  EXPECT_EQ(glows[0], 20);  // the sender's own handler runs every time
  EXPECT_EQ(glows[1], 1);

  // A call that is not state-like takes the held one along, in order, and the next frame is sent.
  mine.view().Rpc("Glow", RpcTarget::All);
  mine.view().Rpc("Ping", RpcTarget::All);
  Pump(1);
  glowFrames(5);
  EXPECT_EQ(glows[1], 3);
  EXPECT_EQ(F(1).calls, (std::vector<std::string>{"Ping() from 1"}));

  // A late joiner hears the next one too.
  Client& late = AddClient("p3");
  ASSERT_TRUE(JoinRoom(late, "R"));
  ASSERT_TRUE(PumpUntil([&] { return late.FighterOf(1) != nullptr; }));
  // The new client needs its handler before the next Glow arrives. The join makes one more repeat
  // go out, which takes the new copy to 1 and the old one from 3 to 4.
  registerGlow(2);
  glowFrames(5);
  EXPECT_EQ(glows[2], 1);
  EXPECT_EQ(glows[1], 4);
}

TEST_F(NetRoomTest, TheThreeTargets) {
  SetUpRoom(3);
  Fighter& mine = F(0);
  mine.view().Rpc("Count", RpcTarget::All, 1);
  EXPECT_EQ(mine.calls, (std::vector<std::string>{"Count(1) from 1"}));  // ran inside the call
  mine.view().Rpc("Count", RpcTarget::AllViaServer, 2);
  EXPECT_EQ(mine.calls.size(), 1u);  // comes back through the server
  // A buffered call also runs on the sender at once, so it overtakes call 2 there, which is still
  // on its way back from the server.
  mine.view().Rpc("Count", RpcTarget::AllBuffered, 3);
  ASSERT_TRUE(
      PumpUntil([&] { return F(1).calls.size() == 3 && F(2).calls.size() == 3 && mine.calls.size() == 3; }));
  Settle();
  // Same order everywhere except the sender's via-server call, which arrives after its own local ones.
  EXPECT_EQ(mine.calls, (std::vector<std::string>{"Count(1) from 1", "Count(3) from 1", "Count(2) from 1"}));
  for (int i : {1, 2})
    EXPECT_EQ(F(i).calls,
              (std::vector<std::string>{"Count(1) from 1", "Count(2) from 1", "Count(3) from 1"}));
  // A call by another player on this object is stamped with that player.
  F(2).view().Rpc("Ping", RpcTarget::All);
  ASSERT_TRUE(PumpUntil([&] { return mine.calls.size() == 4; }));
  EXPECT_EQ(mine.calls.back(), "Ping() from 3");
}

TEST_F(NetRoomTest, LateJoinerLoadsTheSceneThenGetsObjectsAndLatestBufferedCalls) {
  SetUpRoom(2);
  Fighter& mine = F(0);
  mine.view().Rpc("SetupPlayerName", RpcTarget::AllBuffered, std::string("first"));
  mine.view().Rpc("Count", RpcTarget::AllBuffered, 7);
  // The store keeps the latest call per name and puts it at the end: first, 7, second becomes 7,
  // second. That is the order the late joiner must see.
  mine.view().Rpc("SetupPlayerName", RpcTarget::AllBuffered, std::string("second"));
  mine.view().Rpc("Ping", RpcTarget::All);  // not buffered
  ASSERT_NE(clients_[1]->net().Instantiate("TestFighter", {3, 0}), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return F(1).calls.size() == 4 && clients_[0]->FighterOf(2); }));
  // A destroyed object's calls are gone from the store.
  Fighter* other = clients_[0]->FighterOf(2);
  other->view().Rpc("Count", RpcTarget::AllBuffered, 9);
  // Lets the buffered Count(9) reach the server before the destroy, so there is a stored call to
  // clear.
  Settle();
  ASSERT_TRUE(clients_[1]->net().Destroy(clients_[1]->FighterOf(2)->gameObject()));
  Settle();

  Client& late = AddClient("late");
  late.net().SetAutomaticallySyncScene(true);
  ASSERT_TRUE(JoinRoom(late, "R"));
  ASSERT_TRUE(PumpUntil([&] { return late.FighterOf(1) && late.FighterOf(1)->calls.size() == 2; }));
  // The wait above ends as soon as two calls are in, so this gives a wrongly stored third one time
  // to arrive.
  Settle();
  Fighter& seen = *late.FighterOf(1);
  EXPECT_EQ(late.engine->sceneName(), "Arena");
  EXPECT_EQ(seen.sceneAtAwake, "Arena");  // created into the loaded scene, not the lobby
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"Count(7) from 1", "SetupPlayerName(second) from 1"}));
  EXPECT_EQ(late.FighterOf(2), nullptr);
  EXPECT_EQ(late.FighterCount(), 1u);
}

TEST_F(NetRoomTest, StreamsArriveInOrderAndOnlyWhenChanged) {
  SetUpRoom(2);
  Fighter& mine = F(0);
  Fighter& copy = F(1);
  ASSERT_TRUE(PumpUntil([&] { return !copy.healthSeen.empty(); }));  // the first write always goes
  for (int h = 99; h >= 90; --h) {
    mine.health = h;
    mine.label = "hp" + std::to_string(h);
    Pump(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(PumpUntil([&] { return copy.health == 90; }));
  EXPECT_EQ(copy.label, "hp90");
  // Read from the back the values must not fall, so health only went down as it arrived. Skipped
  // values are allowed, which is why the ten changes are not compared one by one.
  EXPECT_TRUE(std::is_sorted(copy.healthSeen.rbegin(), copy.healthSeen.rend()));
  size_t reads = copy.healthSeen.size();
  Settle();
  EXPECT_EQ(copy.healthSeen.size(), reads);  // nothing changed, nothing sent
  // Copies never stream back.
  copy.health = 5;
  Settle();
  EXPECT_EQ(mine.health, 90);
  // The unchanged state goes out again after a while, mending a copy that missed the last change.
  ASSERT_TRUE(PumpUntil([&] { return copy.health == 90; }, static_cast<int>(2 * kStreamRefreshSeconds * 60)));
  EXPECT_EQ(copy.label, "hp90");
}

TEST_F(NetRoomTest, SenderStampIsCheckedAgainstThePlayerArgument) {
  SetUpRoom(3);
  Fighter& onB = F(1);
  onB.view().Rpc("SpawnBullet1", RpcTarget::All, PlayerRef(2));  // names its sender: accepted
  // Client 1 is actor 2, so naming player 1 does not match the stamp. The final check includes
  // client 1 itself, so the call must not run locally either.
  onB.view().Rpc("SpawnBullet1", RpcTarget::All, PlayerRef(1));  // claims to be player 1: dropped
  ASSERT_TRUE(PumpUntil([&] { return F(0).calls.size() == 1 && F(2).calls.size() == 1; }));
  Settle();
  for (int i : {0, 1, 2}) EXPECT_EQ(F(i).calls, (std::vector<std::string>{"SpawnBullet1(2) from 2"})) << i;
  EXPECT_TRUE(clients_[0]->engine->log().Contains("names player 1 but was sent by player 2"));
}

TEST_F(NetRoomTest, UnregisteredNamesAndWrongTypesAreDropped) {
  SetUpRoom(2);
  Fighter& mine = F(0);
  mine.view().Rpc("Nope", RpcTarget::Others, 1);
  mine.view().Rpc("Count", RpcTarget::Others, std::string("one"));
  mine.view().Rpc("Count", RpcTarget::Others, 1, 2);
  // The valid call goes last. Calls arrive in order, so once it is seen the three bad ones have
  // already been dealt with.
  mine.view().Rpc("Count", RpcTarget::Others, 4);
  ASSERT_TRUE(PumpUntil([&] { return !F(1).calls.empty(); }));
  Settle();
  EXPECT_EQ(F(1).calls, (std::vector<std::string>{"Count(4) from 1"}));
  auto& log = clients_[1]->engine->log();
  EXPECT_TRUE(log.Contains("'Nope'"));
  EXPECT_TRUE(log.Contains("arguments (string) do not match"));
  EXPECT_TRUE(log.Contains("arguments (int, int) do not match"));
}

TEST_F(NetRoomTest, OnlyTheOwnerStreamsOrDestroys) {
  SetUpRoom(2);
  Fighter& copy = F(1);
  // Through the client API another player cannot destroy it.
  EXPECT_FALSE(clients_[1]->net().Destroy(copy.gameObject()));
  // A hand-made client that joins and forges the owner's stream and a destroy.
  RawPeer raw(Address());
  ASSERT_TRUE(raw.WaitConnected());
  raw.Send(net::Hello{net::kProtocolVersion, "1.0", "forger"}, net::EnterRoom{"R", 0, 1});
  // The comma runs both steps in each round: Pump moves the normal clients and Poll moves the
  // hand-made one, which is not among them.
  for (int i = 0; i < 50 && !raw.Find<net::RoomJoined>(); ++i) Pump(1), raw.Poll(5);
  ASSERT_NE(raw.Find<net::RoomJoined>(), nullptr);
  uint32_t view = copy.view().viewId();
  int before = copy.health;
  raw.Send(net::Stream{view, {NetValue(1), NetValue(std::string("forged"))}});
  // The peer owns neither the fighter nor the scene, so the removal by view, the removal by player
  // and the scene change must all have no effect.
  raw.Send(net::Despawn{view}, net::DespawnPlayer{1}, net::SetScene{"Lobby"});
  for (int i = 0; i < 40; ++i) Pump(1), raw.Poll(2);
  EXPECT_EQ(clients_[1]->FighterOf(1), &copy);
  EXPECT_EQ(copy.health, before);
  EXPECT_EQ(clients_[1]->engine->sceneName(), "Arena");
  // Well-formed messages without the right to send them are ignored and the peer stays connected,
  // unlike the malformed bytes in the next test.
  EXPECT_FALSE(raw.disconnected());
}

TEST_F(NetRoomTest, MalformedPeerIsDroppedAndTheRoomPlaysOn) {
  SetUpRoom(2);
  const std::string bad[] = {
      std::string("\xc1\xc1\xc1", 3),                         // not msgpack
      std::string("\x7f\x90", 2),                             // unknown kind
      std::string(net::Limits::kClientDatagram + 1, '\x01'),  // oversized
  };
  // Each input ends its connection, so each one gets a new peer that joins the room first.
  for (auto& bytes : bad) {
    RawPeer raw(Address());
    ASSERT_TRUE(raw.WaitConnected());
    raw.Send(net::Hello{net::kProtocolVersion, "1.0", "bad"}, net::EnterRoom{"R", 0, 1});
    for (int i = 0; i < 50 && !raw.Find<net::RoomJoined>(); ++i) Pump(1), raw.Poll(5);
    raw.SendBytes(bytes);
    for (int i = 0; i < 200 && !raw.disconnected(); ++i) Pump(1), raw.Poll(5);
    EXPECT_TRUE(raw.disconnected()) << bytes.size();
  }
  F(0).view().Rpc("Count", RpcTarget::All, 5);
  ASSERT_TRUE(PumpUntil([&] { return !F(1).calls.empty(); }));
  EXPECT_EQ(F(1).calls.back(), "Count(5) from 1");
  // Only the two original players remain, so the dropped peers have left the room's player list as
  // well.
  EXPECT_EQ(clients_[1]->net().playerList().size(), 2u);
}

TEST_F(NetRoomTest, NamesFromTheNetworkMustBeInTheBuild) {
  SetUpRoom(2);
  RawPeer raw(Address());
  ASSERT_TRUE(raw.WaitConnected());
  raw.Send(net::Hello{net::kProtocolVersion, "1.0", "x"}, net::EnterRoom{"R", 0, 1});
  for (int i = 0; i < 50 && !raw.Find<net::RoomJoined>(); ++i) Pump(1), raw.Poll(5);
  int32_t actor = raw.Find<net::RoomJoined>()->actor;
  // The view id lies in the peer's own block, which leaves the template name as the reason to
  // refuse. The message is looked for in a client's log, so the receiving client makes this check
  // itself.
  raw.Send(net::Spawn{static_cast<uint32_t>(actor) * net::kViewsPerActor + 1, "../../etc/passwd", {}, 0});
  for (int i = 0; i < 40; ++i) Pump(1), raw.Poll(2);
  EXPECT_TRUE(clients_[1]->engine->log().Contains("not a template of this build"));
  EXPECT_EQ(clients_[1]->FighterCount(), 1u);
}

}  // namespace
}  // namespace bv::test
