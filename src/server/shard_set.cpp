/*
 * Builds one front host and at least one shard from a single base configuration, all sharing one
 * directory, and runs each host's loop on its own thread. Start binds every host before it
 * launches the first thread. Stop raises the stop_ flag that the loops were given, joins the
 * threads and then withdraws the hosts from the directory.
 */
#include "server/shard_set.h"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <pthread.h>

#include <algorithm>

namespace bv::server {

int ShardSet::DefaultShards() {
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1, and
  // 12 cores into 8.
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kMaxDefaultShards);
}

ShardSet::ShardSet(ServerConfig base, int shards, std::shared_ptr<RoomDirectory> directory,
                   std::shared_ptr<spdlog::logger> log)
    : directory_(directory ? std::move(directory) : std::make_shared<RoomDirectory>()) {
  if (!log) {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    log = std::make_shared<spdlog::logger>("room-server", sink);
  }
  shards = std::max(1, shards);
  // Unique across processes sharing a directory: the public address (or bind) and port, unless named.
  setId_ = !base.hostId.empty() ? base.hostId
                                : (base.publicAddress.empty() ? base.bind : base.publicAddress) + ":" +
                                      std::to_string(base.port);
  std::string set = setId_ + "/";
  ServerConfig front = base;
  front.directory = directory_;
  // Without room ownership, RouteEntry asks the directory to place a new room instead of taking it
  // here.
  front.ownsRooms = false;
  front.hostId = set + "front";
  front_ = std::make_unique<RoomServer>(front, log);
  for (int i = 0; i < shards; ++i) {
    ServerConfig c = base;
    c.directory = directory_;
    c.hostId = set + "shard" + std::to_string(i + 1);
    // With base port 7000 the first shard gets 7001; 0 stays 0 for every shard.
    c.port = base.port == 0 ? 0 : static_cast<uint16_t>(base.port + 1 + i);
    // Room above the capacity so that those above it hear "server full" instead of a refusal.
    c.maxUsers = c.capacity + 64;
    shards_.push_back(std::make_unique<RoomServer>(c, log));
  }
}

ShardSet::~ShardSet() { Stop(); }

bool ShardSet::Start(std::string* error) {
  if (!front_->Start(error)) return false;
  for (auto& s : shards_)
    if (!s->Start(error)) return false;
  // Named, so that per-thread tools (top -H, perf) tell the hosts apart.
  auto run = [this](RoomServer* host, std::string name) {
    // Linux takes at most 15 characters plus the null and rejects a longer name outright.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    host->Run(stop_);
  };
  threads_.emplace_back(run, front_.get(), "bv-front");
  for (size_t i = 0; i < shards_.size(); ++i)
    threads_.emplace_back(run, shards_[i].get(), "bv-shard" + std::to_string(i + 1));
  front_->log().info("{} shards of {} users each on ports {}..{}", shards_.size(), shards_[0]->capacity(),
                     shards_.front()->port(), shards_.back()->port());
  return true;
}

void ShardSet::Stop() {
  stop_ = true;
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  // Withdrawn only after the joins, so no host thread is left to publish itself again.
  directory_->Withdraw(front_->hostId());
  for (auto& s : shards_) directory_->Withdraw(s->hostId());
}

}  // namespace bv::server
