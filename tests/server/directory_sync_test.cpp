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
  auto log = std::make_shared<spdlog::logger>("test");
  log->set_level(spdlog::level::off);
  DirectorySyncOptions fast{.refresh = 5ms, .expiry = 100ms};
  auto dirA = std::make_shared<RoomDirectory>(), dirB = std::make_shared<RoomDirectory>();
  dirA->Publish(ShardOf("A"));
  dirB->Publish(ShardOf("B"));
  DirectorySync a(dirA, std::make_unique<MemoryStore>(shared), "A", log, fast);
  DirectorySync b(dirB, std::make_unique<MemoryStore>(shared), "B", log, fast);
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

}  // namespace
}  // namespace bv::server
