// Joins a process's RoomDirectory to a shared store on a thread of its own: every refresh it
// writes what this process's hosts last published (the entry expires unless refreshed) and reads
// the other processes' hosts into the directory. The hosts' threads never wait for the network.
// When the store cannot be read for longer than the expiry, what it said is forgotten too.
// It also claims room names in the store for the hosts about to create them (answered at once,
// between refreshes), keeps the claims of rooms its hosts list with every refresh and gives up the
// others, so two processes cannot both create a room of the same name.
#pragma once

#include <spdlog/logger.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/directory_store.h"
#include "server/room_directory.h"

namespace bv::server {

struct DirectorySyncOptions {
  std::chrono::milliseconds refresh{500};
  std::chrono::milliseconds expiry{3000};  // a process not heard of for this long is gone
};

class DirectorySync {
 public:
  DirectorySync(std::shared_ptr<RoomDirectory> directory, std::unique_ptr<DirectoryStore> store,
                std::string process, std::shared_ptr<spdlog::logger> log, DirectorySyncOptions options = {});
  ~DirectorySync();  // Stop
  DirectorySync(const DirectorySync&) = delete;
  DirectorySync& operator=(const DirectorySync&) = delete;

  void Start();
  // Ends the thread and removes this process's entry at once.
  void Stop();
  // Ends the thread and leaves the entry to expire, as a process that dies does.
  void Abandon();

 private:
  void Run();
  void Round();
  // Sends the waiting claims (with `refresh`: keeps the held ones and gives up the unlisted too).
  void Claims(bool refresh);
  void End(bool remove);

  std::shared_ptr<RoomDirectory> directory_;
  std::unique_ptr<DirectoryStore> store_;
  std::string process_;
  std::shared_ptr<spdlog::logger> log_;
  DirectorySyncOptions options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool claimsDue_ = false;
  std::thread thread_;
  // Sync thread only.
  std::chrono::steady_clock::time_point lastHeard_;
  bool failing_ = false;
  std::string lastProblem_;
};

}  // namespace bv::server
