// A server of several room hosts as players meet it: the front host lists the rooms of every
// shard, hands room entries over to the shard owning the room, and answers "server full".
#include "net_fixture.h"
#include "server/shard_set.h"

namespace bv::test {
namespace {

class NetShardTest : public NetTest {
 protected:
  void StartSet(int shards, int capacity = 500) {
    server::ServerConfig cfg;
    cfg.bind = "127.0.0.1";
    cfg.port = 0;
    cfg.logLevel = "off";
    cfg.capacity = capacity;
    set_ = std::make_unique<server::ShardSet>(cfg, shards);
    std::string err;
    ASSERT_TRUE(set_->Start(&err)) << err;
    address_ = "127.0.0.1:" + std::to_string(set_->port());
  }
  void TearDown() override {
    PrintLogsIfFailed();
    clients_.clear();
    set_.reset();
  }
  // The shard a client sits on, from the port it was handed over to (-1: none).
  int ShardOf(Client& c) {
    for (int i = 0; i < set_->shards(); ++i)
      if (c.net().serverAddress() == "127.0.0.1:" + std::to_string(set_->shard(i).port())) return i;
    return -1;
  }
  std::string Failed(const char* what, net::ErrorCode code) {
    return std::string(what) + std::to_string(static_cast<int>(code));
  }

  std::unique_ptr<server::ShardSet> set_;
};

TEST_F(NetShardTest, RoomsOnDifferentShardsAreListedTogetherWithCountsSummed) {
  StartSet(2);
  Client& a = AddClient("ann");
  Client& b = AddClient("bob");
  Client& watcher = AddClient("wat");
  ASSERT_TRUE(JoinRoom(a, "R1", 4));
  ASSERT_TRUE(JoinRoom(b, "R2", 6));
  // New rooms go to the least-loaded shard: one each.
  EXPECT_NE(ShardOf(a), -1);
  EXPECT_NE(ShardOf(b), -1);
  EXPECT_NE(ShardOf(a), ShardOf(b));
  // The game saw one room entry, no second connection.
  EXPECT_EQ(std::count(a.events->events.begin(), a.events->events.end(), "Connected"), 1);
  EXPECT_TRUE(a.events->Has("Created"));

  watcher.net().JoinLobby();
  ASSERT_TRUE(
      PumpUntil([&] { return watcher.net().roomList().size() == 2 && watcher.net().playersOnline() == 3; }));
  std::vector<std::string> names;
  for (auto& r : watcher.net().roomList()) names.push_back(r.name + "/" + std::to_string(r.maxPlayers));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"R1/4", "R2/6"}));

  // Counts follow a join on one shard.
  Client& c = AddClient("cat");
  ASSERT_TRUE(JoinRoom(c, "R1"));
  ASSERT_TRUE(PumpUntil([&] {
    for (auto& r : watcher.net().roomList())
      if (r.name == "R1") return r.playerCount == 2 && watcher.net().playersOnline() == 4;
    return false;
  }));
}

TEST_F(NetShardTest, JoinIsRoutedToTheOwningShardAndTheLateJoinerGetsTheReplay) {
  StartSet(3);
  Client& a = AddClient("ann");
  ASSERT_TRUE(JoinRoom(a, "R"));
  auto* fighter = a.net().Instantiate("TestFighter", {0, 0});
  ASSERT_NE(fighter, nullptr);
  Fighter& mine = *fighter->GetComponent<Fighter>();
  mine.view().Rpc("SetupPlayerName", RpcTarget::AllBuffered, std::string("first"));
  mine.view().Rpc("Count", RpcTarget::AllBuffered, 7);
  mine.view().Rpc("SetupPlayerName", RpcTarget::AllBuffered, std::string("second"));
  Settle();
  // Other rooms fill the other shards first; the join still goes where R lives.
  Client& b = AddClient("bob");
  ASSERT_TRUE(JoinRoom(b, "Other"));
  Client& late = AddClient("late");
  late.net().JoinLobby();
  ASSERT_TRUE(PumpUntil([&] { return late.net().roomList().size() == 2; }));
  late.net().JoinRoom("R");
  ASSERT_TRUE(PumpUntil([&] { return late.net().inRoom(); }));
  EXPECT_EQ(ShardOf(late), ShardOf(a));
  EXPECT_EQ(late.net().playerList(), (std::vector<PlayerRef>{PlayerRef(1), PlayerRef(2)}));
  ASSERT_TRUE(PumpUntil([&] { return late.FighterOf(1) && late.FighterOf(1)->calls.size() == 2; }));
  EXPECT_EQ(late.FighterOf(1)->calls,
            (std::vector<std::string>{"Count(7) from 1", "SetupPlayerName(second) from 1"}));
  ASSERT_TRUE(PumpUntil([&] { return a.events->Has("Entered:2"); }));
  // A room that does not exist anywhere, and a name taken on another shard.
  Client& c = AddClient("cat");
  c.net().JoinRoom("Nowhere");
  ASSERT_TRUE(PumpUntil([&] { return c.events->Has(Failed("JoinFailed:", net::ErrorCode::RoomMissing)); }));
  c.net().CreateRoom("R", {});
  ASSERT_TRUE(PumpUntil([&] { return c.events->Has(Failed("CreateFailed:", net::ErrorCode::NameTaken)); }));
}

TEST_F(NetShardTest, FullShardsAnswerServerFull) {
  StartSet(2, /*capacity=*/1);
  Client& a = AddClient("ann");
  Client& b = AddClient("bob");
  Client& c = AddClient("cat");  // in the lobby before the shards fill
  ASSERT_TRUE(JoinRoom(a, "R1"));
  ASSERT_TRUE(JoinRoom(b, "R2"));
  const std::string full = std::to_string(static_cast<int>(net::ErrorCode::ServerFull));
  c.net().CreateRoom("R3", {});
  ASSERT_TRUE(PumpUntil([&] { return c.events->Has("CreateFailed:" + full); }));
  c.net().JoinRoom("R1");
  ASSERT_TRUE(PumpUntil([&] { return c.events->Has("JoinFailed:" + full); }));
  EXPECT_STREQ(net::ErrorText(net::ErrorCode::ServerFull), "server full");
  // Still in the lobby, still connected; once a player leaves, there is room again.
  EXPECT_TRUE(c.net().connected());
  ASSERT_TRUE(a.net().LeaveRoom());
  ASSERT_TRUE(PumpUntil([&] { return !a.net().inRoom(); }));
  a.net().Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return a.events->Has("Disconnected:DisconnectByClient"); }));
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (!c.net().inRoom() && c.net().state() != ClientState::Joining) c.net().JoinOrCreateRoom("R3", {});
        return c.net().inRoom();
      },
      3000));
}

TEST_F(NetShardTest, HelloIsRefusedWhileEveryShardIsFull) {
  StartSet(2, /*capacity=*/1);
  Client& a = AddClient("ann");
  Client& b = AddClient("bob");
  ASSERT_TRUE(JoinRoom(a, "R1"));
  ASSERT_TRUE(JoinRoom(b, "R2"));
  // Nobody may enter a room anywhere: the front host says so at once, as a server at its limit.
  Client& c = AddClient("cat", "1.0", /*connect=*/false);
  c.net().ConnectUsingSettings("1.0");
  ASSERT_TRUE(PumpUntil([&] { return c.events->Has("Disconnected:MaxUsersReached"); }));
  EXPECT_TRUE(c.events->Has("MaxUsers"));
  EXPECT_FALSE(c.events->Has("Connected"));
  bool told = false;
  for (auto& l : c.engine->log().Captured()) told |= l.text.find("server full") != std::string::npos;
  EXPECT_TRUE(told);
  // A client that sends its room entry along with the hello hears the refusal too.
  RawPeer eager(address_);
  ASSERT_TRUE(eager.WaitConnected());
  eager.Send(net::Hello{net::kProtocolVersion, "1.0", "eve"},
             net::EnterRoom{"R3", 5, static_cast<uint8_t>(net::JoinMode::JoinOrCreate)});
  for (int i = 0; i < 100 && !eager.Find<net::Refused>(); ++i) eager.Poll(10);
  ASSERT_TRUE(eager.Find<net::Refused>());
  EXPECT_EQ(eager.Find<net::Refused>()->code, static_cast<uint8_t>(net::ErrorCode::ServerFull));
  // A place frees up: the next attempt is let in.
  ASSERT_TRUE(b.net().LeaveRoom());
  ASSERT_TRUE(PumpUntil([&] { return b.events->Has("Left") && b.net().connected(); }));
  ASSERT_TRUE(PumpUntil([&] {
    if (c.net().connectionState() == ConnectionState::Disconnected) c.net().ConnectUsingSettings("1.0");
    return c.events->Has("Connected");
  }));
}

TEST_F(NetShardTest, APlayerLeavingARoomOnAShardIsBackInTheFrontHostsLobbyAndJoinsAnother) {
  StartSet(2);
  Client& a = AddClient("ann");
  Client& b = AddClient("bob");
  ASSERT_TRUE(JoinRoom(b, "Other"));
  ASSERT_TRUE(JoinRoom(a, "Mine"));
  ASSERT_NE(ShardOf(a), -1);
  ASSERT_TRUE(a.net().LeaveRoom());
  ASSERT_TRUE(PumpUntil([&] { return a.events->Has("Left"); }));
  // Back on the front host, connected again; the lobby lists the rooms of both shards.
  ASSERT_TRUE(PumpUntil([&] { return a.net().connected(); }));
  EXPECT_EQ(a.net().serverAddress(), address_);
  EXPECT_EQ(std::count(a.events->events.begin(), a.events->events.end(), "Connected"), 2);
  a.net().JoinLobby();
  ASSERT_TRUE(PumpUntil([&] {
    auto& rooms = a.net().roomList();
    return rooms.size() == 1 && rooms[0].name == "Other";
  }));
  ASSERT_TRUE(PumpUntil([&] { return a.net().playersOnline() == 2; }));
  a.net().JoinRoom("Other");
  ASSERT_TRUE(PumpUntil([&] { return a.net().inRoom(); }));
  EXPECT_EQ(ShardOf(a), ShardOf(b));
  ASSERT_TRUE(PumpUntil([&] { return b.events->Has("Entered:2"); }));
}

}  // namespace
}  // namespace bv::test
