// Where the server processes of one game meet: each writes what its room hosts hold under its own
// entry, which expires unless written again, and reads everyone else's. Calls block on the
// network: only the directory's sync thread makes them (see directory_sync.h).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace bv::server {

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
};

}  // namespace bv::server
