// Several server processes behind one Redis room directory, as players meet them: each lists the
// others' rooms with their counts, a join goes to the server owning the room (late joiners get the
// room's replay there), and a server that stops vanishes from the directory. The Redis is started
// by the test; without redis-server the tests skip.
#include "../support/redis_process.h"
#include "net_fixture.h"
#include "server/directory_sync.h"
#include "server/redis_store.h"
#include "server/shard_set.h"

namespace bv::test {
namespace {

using namespace std::chrono_literals;

class NetDirectoryTest : public NetTest {
 protected:
  struct Process {
    std::unique_ptr<server::ShardSet> set;
    std::unique_ptr<server::DirectorySync> sync;
    std::string address;
  };

  void SetUp() override {
    std::string why;
    redis_ = RedisProcess::Start(&why);
    if (!redis_) GTEST_SKIP() << why;
  }
  void TearDown() override {
    PrintLogsIfFailed();
    clients_.clear();
    processes_.clear();
    redis_.reset();
  }

  // One server process (a front host and its shards) sharing the test's Redis.
  Process& StartProcess(const std::string& name, int shards = 1) {
    server::ServerConfig cfg;
    cfg.bind = "127.0.0.1";
    cfg.port = 0;
    cfg.logLevel = "off";
    cfg.publicAddress = "127.0.0.1";
    cfg.hostId = name;
    auto p = std::make_unique<Process>();
    p->set = std::make_unique<server::ShardSet>(cfg, shards);
    std::string err;
    EXPECT_TRUE(p->set->Start(&err)) << err;
    p->address = "127.0.0.1:" + std::to_string(p->set->port());
    p->sync = std::make_unique<server::DirectorySync>(
        p->set->sharedDirectory(),
        std::make_unique<server::RedisStore>(server::RedisStore::Address{"127.0.0.1", redis_->port()}),
        p->set->setId(), p->set->front().sharedLog(),
        server::DirectorySyncOptions{.refresh = 100ms, .expiry = 800ms});
    p->sync->Start();
    processes_.push_back(std::move(p));
    return *processes_.back();
  }
  Client& ClientOf(Process& p, const std::string& nick) {
    address_ = p.address;
    return AddClient(nick);
  }
  // The process whose shard a client sits on (null: none).
  Process* OwnerOf(Client& c) {
    for (auto& p : processes_)
      for (int i = 0; p->set && i < p->set->shards(); ++i)
        if (c.net().serverAddress() == "127.0.0.1:" + std::to_string(p->set->shard(i).port())) return p.get();
    return nullptr;
  }
  static std::vector<std::string> Rooms(Client& c) {
    std::vector<std::string> names;
    for (auto& r : c.net().roomList()) names.push_back(r.name + ":" + std::to_string(r.playerCount));
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<RedisProcess> redis_;
  std::vector<std::unique_ptr<Process>> processes_;
};

TEST_F(NetDirectoryTest, TwoServersListEachOthersRoomsAndSendAJoinToTheOwnerWithTheReplay) {
  Process& a = StartProcess("A");
  Process& b = StartProcess("B");
  Client& ann = ClientOf(a, "ann");
  ASSERT_TRUE(JoinRoom(ann, "RA"));
  EXPECT_EQ(OwnerOf(ann), &a);
  Client& bob = ClientOf(b, "bob");
  ASSERT_TRUE(JoinRoom(bob, "RB"));
  EXPECT_EQ(OwnerOf(bob), &b);
  auto* fighter = bob.net().Instantiate("TestFighter", {0, 0});
  ASSERT_NE(fighter, nullptr);
  Fighter& mine = *fighter->GetComponent<Fighter>();
  mine.view().Rpc("SetupPlayerName", RpcTarget::AllBuffered, std::string("first"));
  mine.view().Rpc("Count", RpcTarget::AllBuffered, 7);
  mine.view().Rpc("SetupPlayerName", RpcTarget::AllBuffered, std::string("second"));
  Settle();

  // Each front host lists both servers' rooms, and the users of both.
  Client& watchA = ClientOf(a, "wa");
  Client& watchB = ClientOf(b, "wb");
  watchA.net().JoinLobby();
  watchB.net().JoinLobby();
  const std::vector<std::string> both{"RA:1", "RB:1"};
  ASSERT_TRUE(PumpUntil([&] { return Rooms(watchA) == both && watchA.net().playersOnline() == 4; }, 4000));
  ASSERT_TRUE(PumpUntil([&] { return Rooms(watchB) == both && watchB.net().playersOnline() == 4; }, 4000));

  // A join on A for B's room lands on B's shard, with everything buffered there.
  Client& late = ClientOf(a, "late");
  late.net().JoinRoom("RB");
  ASSERT_TRUE(PumpUntil([&] { return late.net().inRoom(); }, 3000));
  EXPECT_EQ(OwnerOf(late), &b);
  EXPECT_EQ(late.net().playerList(), (std::vector<PlayerRef>{PlayerRef(1), PlayerRef(2)}));
  ASSERT_TRUE(PumpUntil([&] { return late.FighterOf(1) && late.FighterOf(1)->calls.size() == 2; }));
  EXPECT_EQ(late.FighterOf(1)->calls,
            (std::vector<std::string>{"Count(7) from 1", "SetupPlayerName(second) from 1"}));
  ASSERT_TRUE(PumpUntil([&] { return bob.events->Has("Entered:2"); }));
  // The count moves on A's list too; a name taken on the other server is refused here.
  ASSERT_TRUE(PumpUntil([&] { return Rooms(watchA) == std::vector<std::string>{"RA:1", "RB:2"}; }, 4000));
  watchA.net().CreateRoom("RB", {});
  ASSERT_TRUE(PumpUntil([&] {
    return watchA.events->Has("CreateFailed:" + std::to_string(static_cast<int>(net::ErrorCode::NameTaken)));
  }));
}

TEST_F(NetDirectoryTest, AStoppedServerVanishesWithinItsExpiryAndACleanStopAtOnce) {
  Process& a = StartProcess("A");
  Process& b = StartProcess("B");
  // Junk under the directory's keys is left out; the servers still meet.
  ASSERT_EQ(redis_->Command(std::string("SET ") + server::RedisStore::kPrefix + R"(junk '{"hosts":[1]}')"),
            "+OK");
  ASSERT_EQ(redis_->Command(std::string("SET ") + server::RedisStore::kPrefix + "junk2 notjson"), "+OK");
  Client& bob = ClientOf(b, "bob");
  ASSERT_TRUE(JoinRoom(bob, "RB"));
  Client& watch = ClientOf(a, "wa");
  watch.net().JoinLobby();
  ASSERT_TRUE(PumpUntil([&] { return Rooms(watch) == std::vector<std::string>{"RB:1"}; }, 4000));

  // B dies without a word: its entry expires and its rooms and users leave A's lobby.
  b.sync->Abandon();
  b.set->Stop();
  ASSERT_TRUE(
      PumpUntil([&] { return watch.net().roomList().empty() && watch.net().playersOnline() == 1; }, 8000));
  EXPECT_EQ(redis_->Command(std::string("EXISTS ") + server::RedisStore::kPrefix + "B"), ":0");

  // A clean stop removes the entry before it expires.
  EXPECT_EQ(redis_->Command(std::string("EXISTS ") + server::RedisStore::kPrefix + "A"), ":1");
  a.sync->Stop();
  EXPECT_EQ(redis_->Command(std::string("EXISTS ") + server::RedisStore::kPrefix + "A"), ":0");
}

TEST_F(NetDirectoryTest, ANewRoomGoesToTheLeastLoadedServerAndItsPlayersFollow) {
  Process& a = StartProcess("A");
  Process& b = StartProcess("B");
  Client& ann = ClientOf(a, "ann");
  ASSERT_TRUE(JoinRoom(ann, "RA"));
  ASSERT_EQ(OwnerOf(ann), &a);
  auto knowsB = [&] {
    for (auto& h : a.set->directory().Snapshot())
      if (h.id == "B/shard1") return true;
    return false;
  };
  ASSERT_TRUE(PumpUntil(knowsB, 4000));
  // A's shard holds one user, B's none: the room opens on B, and B takes it (no second placing).
  Client& cat = ClientOf(a, "cat");
  Client& dan = ClientOf(a, "dan");
  ASSERT_TRUE(JoinRoom(cat, "RC"));
  EXPECT_EQ(OwnerOf(cat), &b);
  EXPECT_EQ(std::count(cat.events->events.begin(), cat.events->events.end(), "Created"), 1);
  // Right after, before B has written it to the directory: the next player of the room follows.
  ASSERT_TRUE(JoinRoom(dan, "RC"));
  EXPECT_EQ(OwnerOf(dan), &b);
  EXPECT_EQ(dan.net().playerList().size(), 2u);
}

TEST_F(NetDirectoryTest, PlayersOfTwoServersMakingOneNewRoomAtOnceMeetInOneRoom) {
  Process& a = StartProcess("A");
  Process& b = StartProcess("B");
  const std::string twinKey = server::RedisStore::ClaimKey("1.0", "Twin");
  // Asked in the same frame, well within one directory refresh: neither server lists the room yet.
  Client& ann = ClientOf(a, "ann");
  Client& bob = ClientOf(b, "bob");
  ann.net().JoinOrCreateRoom("Twin", {.maxPlayers = 5});
  bob.net().JoinOrCreateRoom("Twin", {.maxPlayers = 5});
  ASSERT_TRUE(PumpUntil([&] { return ann.net().inRoom() && bob.net().inRoom(); }, 4000));
  ASSERT_NE(OwnerOf(ann), nullptr);
  EXPECT_EQ(OwnerOf(ann), OwnerOf(bob));
  EXPECT_EQ(ann.events->Has("Created") + bob.events->Has("Created"), 1);
  ASSERT_TRUE(
      PumpUntil([&] { return ann.net().playerList().size() == 2 && bob.net().playerList().size() == 2; }));
  EXPECT_EQ(redis_->Command("EXISTS " + twinKey), ":1");

  // Only one of two asking to create the same new room makes it; the other hears the name is taken.
  Client& cat = ClientOf(a, "cat");
  Client& dan = ClientOf(b, "dan");
  cat.net().CreateRoom("Solo", {});
  dan.net().CreateRoom("Solo", {});
  const std::string taken = "CreateFailed:" + std::to_string(static_cast<int>(net::ErrorCode::NameTaken));
  ASSERT_TRUE(PumpUntil([&] { return cat.net().inRoom() || dan.net().inRoom(); }, 4000));
  Client& maker = cat.net().inRoom() ? cat : dan;
  Client& other = &maker == &cat ? dan : cat;
  ASSERT_TRUE(PumpUntil([&] { return other.events->Has(taken); }, 4000));
  EXPECT_FALSE(other.net().inRoom());

  // The room closes with its last player: its name is free again, in the store too.
  ann.net().LeaveRoom();
  bob.net().LeaveRoom();
  ASSERT_TRUE(PumpUntil([&] { return redis_->Command("EXISTS " + twinKey) == ":0"; }, 8000));
  Client& eve = ClientOf(b, "eve");
  ASSERT_TRUE(JoinRoom(eve, "Twin"));
  EXPECT_TRUE(eve.events->Has("Created"));
}

}  // namespace
}  // namespace bv::test
