// A server made of several room hosts in one process: a front host on the public port serving the
// lobby and handing room entries over, and N shards, each on its own thread with its own ENet
// host, port and peers, owning whole rooms. All share one RoomDirectory.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/room_directory.h"
#include "server/room_server.h"

namespace bv::server {

class ShardSet {
 public:
  // The machine's cores, at most this many.
  static constexpr int kMaxDefaultShards = 8;
  static int DefaultShards();

  // base: the front host's settings (bind, port, limits); shards bind to port+1..port+N (any free
  // ports when port is 0), each taking base.capacity users. base.hostId names the set in a shared
  // directory (empty: public address or bind, and port). The directory may be shared with other
  // processes (see directory_sync.h); null makes one.
  ShardSet(ServerConfig base, int shards, std::shared_ptr<RoomDirectory> directory = nullptr,
           std::shared_ptr<spdlog::logger> log = nullptr);
  ~ShardSet();  // stops the threads
  ShardSet(const ShardSet&) = delete;
  ShardSet& operator=(const ShardSet&) = delete;

  // Binds every host and starts their threads. False (with the reason) when one cannot bind.
  bool Start(std::string* error);
  void Stop();

  uint16_t port() const { return front_->port(); }
  int shards() const { return static_cast<int>(shards_.size()); }
  RoomServer& front() { return *front_; }
  RoomServer& shard(int i) { return *shards_.at(static_cast<size_t>(i)); }
  RoomDirectory& directory() { return *directory_; }
  const std::shared_ptr<RoomDirectory>& sharedDirectory() const { return directory_; }
  // The set's name in the directory; its hosts are named "<set>/front", "<set>/shard1" ...
  const std::string& setId() const { return setId_; }
  spdlog::logger& log() { return front_->log(); }

 private:
  std::shared_ptr<RoomDirectory> directory_;
  std::string setId_;
  std::unique_ptr<RoomServer> front_;
  std::vector<std::unique_ptr<RoomServer>> shards_;
  std::vector<std::string> hostIds_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace bv::server
