// The directory store in Redis: one key per server process ("brawlvane:server:PROCESS") holding
// what its hosts hold, set with an expiry, so a process that dies vanishes from the directory on
// its own, and one per claimed room name ("brawlvane:room:...") holding the host that has the
// room, expiring the same way. Blocking calls with a timeout on one connection, made again when
// lost.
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
  static constexpr const char* kClaimPrefix = "brawlvane:room:";
  // The key of a room name's claim: unambiguous whatever the version and name hold.
  static std::string ClaimKey(const std::string& version, const std::string& name);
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
  bool Claim(const std::vector<RoomClaim>& claims, std::chrono::milliseconds ttl, std::vector<bool>* held,
             std::string* error) override;
  void Release(const std::vector<RoomClaim>& claims) override;

 private:
  bool Connect(std::string* error);
  // Drops the connection after an error so that the next call connects again.
  bool Failed(const char* what, std::string* error);
  // Sends one script call per claim in one round trip; the replies' integers in order.
  bool EvalEach(const char* script, const std::vector<RoomClaim>& claims, const std::string& extra,
                std::vector<long long>* out, std::string* error);

  Address at_;
  std::chrono::milliseconds timeout_;
  redisContext* c_ = nullptr;
};

}  // namespace bv::server
