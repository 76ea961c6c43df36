// The directory store in Redis: one key per server process ("brawlvane:server:PROCESS") holding
// what its hosts hold, set with an expiry, so a process that dies vanishes from the directory on
// its own. Blocking calls with a timeout on one connection, made again when lost.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "server/directory_store.h"

struct redisContext;

namespace bv::server {

class RedisStore : public DirectoryStore {
 public:
  struct Address {
    std::string host;
    uint16_t port = 6379;
  };
  static constexpr const char* kPrefix = "brawlvane:server:";
  static constexpr size_t kMaxProcesses = 1024;

  // "redis://HOST:PORT" or "redis://HOST". False (with the reason) for anything else.
  static bool ParseUrl(const std::string& url, Address* out, std::string* error);

  explicit RedisStore(Address at, std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
  ~RedisStore() override;
  RedisStore(const RedisStore&) = delete;
  RedisStore& operator=(const RedisStore&) = delete;

  bool Put(const std::string& process, const std::string& entry, std::chrono::milliseconds ttl,
           std::string* error) override;
  bool List(const std::string& process, std::vector<std::string>* entries, std::string* error) override;
  void Remove(const std::string& process) override;

 private:
  bool Connect(std::string* error);
  // Drops the connection after an error so that the next call connects again.
  bool Failed(const char* what, std::string* error);

  Address at_;
  std::chrono::milliseconds timeout_;
  redisContext* c_ = nullptr;
};

}  // namespace bv::server
