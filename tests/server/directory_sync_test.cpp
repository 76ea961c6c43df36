// The directory's sync thread against a store that fails: the others' hosts stay listed through a
// short outage, are forgotten once it outlasts the expiry, and come back with the store.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "server/directory_sync.h"

namespace bv::server {
namespace {

using namespace std::chrono_literals;

// Entries in memory; `down` makes every call fail as an unreachable store does.
struct SharedEntries {
  std::mutex mutex;
  std::map<std::string, std::string> entries;
  std::map<std::pair<std::string, std::string>, std::string> claims;  // (version, room) -> host
  std::atomic<bool> down{false};
};

class MemoryStore : public DirectoryStore {
 public:
  explicit MemoryStore(std::shared_ptr<SharedEntries> shared) : shared_(std::move(shared)) {}
  bool Put(const std::string& process, const std::string& entry, std::chrono::milliseconds,
           std::string* error) override {
    if (shared_->down) return *error = "store down", false;
    std::lock_guard lock(shared_->mutex);
    shared_->entries[process] = entry;
    return true;
  }
  bool List(const std::string& process, std::vector<std::string>* entries, std::string* error) override {
    if (shared_->down) return *error = "store down", false;
    std::lock_guard lock(shared_->mutex);
    entries->clear();
    for (auto& [p, e] : shared_->entries)
      if (p != process) entries->push_back(e);
    return true;
  }
  void Remove(const std::string& process) override {
    std::lock_guard lock(shared_->mutex);
    shared_->entries.erase(process);
  }
  bool Claim(const std::vector<RoomClaim>& claims, std::chrono::milliseconds, std::vector<bool>* held,
             std::string* error) override {
    if (shared_->down) return *error = "store down", false;
    std::lock_guard lock(shared_->mutex);
    held->clear();
    for (auto& c : claims) {
      auto [it, fresh] = shared_->claims.try_emplace({c.version, c.name}, c.host);
      held->push_back(fresh || it->second == c.host);
    }
    return true;
  }
  void Release(const std::vector<RoomClaim>& claims) override {
    std::lock_guard lock(shared_->mutex);
    for (auto& c : claims)
      if (auto it = shared_->claims.find({c.version, c.name});
          it != shared_->claims.end() && it->second == c.host)
        shared_->claims.erase(it);
  }

 private:
  std::shared_ptr<SharedEntries> shared_;
};

HostState ShardOf(const std::string& process) {
  HostState h;
  h.id = process + "/shard1";
  h.address = "127.0.0.1";
  h.port = 1000;
  h.capacity = 10;
  h.rooms = {{"1.0", "Room of " + process, 1, 5, true}};
  return h;
}

std::shared_ptr<spdlog::logger> QuietLog() {
  auto log = std::make_shared<spdlog::logger>("test");
  log->set_level(spdlog::level::off);
  return log;
}

// Short enough that the tests wait little for refreshes and expiries.
constexpr DirectorySyncOptions kFast{.refresh = 5ms, .expiry = 100ms};

// Waits for a condition the sync thread brings about, bounded by a number of short waits.
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 4000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

TEST(DirectorySyncTest, AStoreOutageLongerThanTheExpiryForgetsTheOthersUntilItAnswers) {
  auto shared = std::make_shared<SharedEntries>();
  auto log = QuietLog();
  auto dirA = std::make_shared<RoomDirectory>(), dirB = std::make_shared<RoomDirectory>();
  dirA->Publish(ShardOf("A"));
  dirB->Publish(ShardOf("B"));
  DirectorySync a(dirA, std::make_unique<MemoryStore>(shared), "A", log, kFast);
  DirectorySync b(dirB, std::make_unique<MemoryStore>(shared), "B", log, kFast);
  a.Start();
  b.Start();
  auto listsB = [&] { return dirA->RoomsOf("1.0").size() == 2; };
  ASSERT_TRUE(Eventually(listsB));

  shared->down = true;
  ASSERT_TRUE(Eventually([&] { return dirA->RoomsOf("1.0").size() == 1; }));
  EXPECT_EQ(dirA->RoomsOf("1.0")[0].name, "Room of A");

  shared->down = false;
  ASSERT_TRUE(Eventually(listsB));
  // A clean stop takes B's entry with it.
  b.Stop();
  ASSERT_TRUE(Eventually([&] { return dirA->RoomsOf("1.0").size() == 1; }));
}

TEST(DirectorySyncTest, ARoomNameAskedForByTwoProcessesAtOnceGoesToOneAndIsFreedWhenItsRoomCloses) {
  auto shared = std::make_shared<SharedEntries>();
  auto log = QuietLog();
  auto dirA = std::make_shared<RoomDirectory>(), dirB = std::make_shared<RoomDirectory>();
  using Claim = RoomDirectory::Claim;
  // Without a sync thread a lone process claims nothing from anyone.
  EXPECT_EQ(dirA->ClaimRoom("1.0", "Twin", "A/shard1"), Claim::Held);
  DirectorySync a(dirA, std::make_unique<MemoryStore>(shared), "A", log, kFast);
  DirectorySync b(dirB, std::make_unique<MemoryStore>(shared), "B", log, kFast);
  a.Start();
  b.Start();

  Claim atA = dirA->ClaimRoom("1.0", "Twin", "A/shard1"), atB = dirB->ClaimRoom("1.0", "Twin", "B/shard1");
  EXPECT_EQ(atA, Claim::Pending);
  EXPECT_EQ(atB, Claim::Pending);
  ASSERT_TRUE(Eventually([&] {
    atA = dirA->ClaimRoom("1.0", "Twin", "A/shard1");
    atB = dirB->ClaimRoom("1.0", "Twin", "B/shard1");
    return atA != Claim::Pending && atB != Claim::Pending;
  }));
  ASSERT_NE(atA, atB);
  std::shared_ptr<RoomDirectory> winner = atA == Claim::Held ? dirA : dirB;
  std::shared_ptr<RoomDirectory> loser = atA == Claim::Held ? dirB : dirA;
  const std::string winnerHost = winner == dirA ? "A/shard1" : "B/shard1";
  const std::string loserHost = winner == dirA ? "B/shard1" : "A/shard1";
  // Other names are not held up by it.
  ASSERT_TRUE(Eventually([&] { return loser->ClaimRoom("1.0", "Other", loserHost) == Claim::Held; }));

  // The winner makes the room and lists it; the store holds the name for it.
  HostState h = ShardOf(winnerHost.substr(0, 1));
  h.rooms = {{"1.0", "Twin", 1, 5, true}};
  winner->Publish(h);
  {
    std::lock_guard lock(shared->mutex);
    EXPECT_EQ(shared->claims.at({"1.0", "Twin"}), winnerHost);
  }
  // The room closes: the name is given up and the other process may make it.
  h.rooms.clear();
  winner->Publish(h);
  ASSERT_TRUE(Eventually([&] { return loser->ClaimRoom("1.0", "Twin", loserHost) == Claim::Held; }));
  std::lock_guard lock(shared->mutex);
  EXPECT_EQ(shared->claims.at({"1.0", "Twin"}), loserHost);
}

}  // namespace
}  // namespace bv::server
