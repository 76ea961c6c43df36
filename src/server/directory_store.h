// Where the server processes of one game meet: each writes what its room hosts hold under its own
// entry, which expires unless written again, and reads everyone else's. Calls block on the
// network: only the directory's sync thread makes them (see directory_sync.h).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace bv::server {

// A room name held in the store by the host that creates the room, so that two servers that have
// not yet heard of each other's room do not both create it.
struct RoomClaim {
  std::string version, name, host;
  bool operator==(const RoomClaim&) const = default;
};

class DirectoryStore {
 public:
  virtual ~DirectoryStore() = default;
  // Writes this process's entry, to expire after `ttl` unless written again. False (with the
  // reason) when the store cannot be reached.
  virtual bool Put(const std::string& process, const std::string& entry, std::chrono::milliseconds ttl,
                   std::string* error) = 0;
  // The entries of all processes but this one, as stored (unchecked).
  virtual bool List(const std::string& process, std::vector<std::string>* entries, std::string* error) = 0;
  // This process's entry goes now (a clean stop).
  virtual void Remove(const std::string& process) = 0;
  // For each claim: takes the room name for its host, or keeps the host's claim, to expire after
  // `ttl` unless claimed again. held[i] false: another host holds the name. False (with the
  // reason) when the store cannot be reached.
  virtual bool Claim(const std::vector<RoomClaim>& claims, std::chrono::milliseconds ttl,
                     std::vector<bool>* held, std::string* error) = 0;
  // Gives up the names the claims' hosts still hold.
  virtual void Release(const std::vector<RoomClaim>& claims) = 0;
};

}  // namespace bv::server
