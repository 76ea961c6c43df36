// How one server process's room hosts are written to a shared directory store and read back.
// What is read comes from outside the process: every field is checked, and a host failing a check
// is left out (with the reason) while the others are kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/room_directory.h"

namespace bv::server {

struct DirectoryCodec {
  static constexpr size_t kMaxBytes = 4 << 20;  // one process's entry
  static constexpr size_t kMaxHosts = 128;      // per process
  static constexpr size_t kMaxRooms = 20000;    // per host
  static constexpr size_t kMaxVersions = 32;    // game versions with users, per host
  static constexpr int kMaxCount = 1000000;     // users, capacity

  static std::string Encode(const std::vector<HostState>& hosts);
  // The hosts that pass the checks. *problem: empty, or why the entry or some host was left out.
  static std::vector<HostState> Decode(std::string_view text, std::string* problem);
  // A host name or IPv4 address clients can be sent to.
  static bool AddressOk(const std::string& address);
};

}  // namespace bv::server
