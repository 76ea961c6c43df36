// Which room host owns which room: every host of a server set publishes what it holds (users,
// rooms with their counts), and any host asks it where a room lives or where a new one should go.
// Shared by the hosts of one process (each on its own thread); a DirectorySync extends it to
// several processes through a shared store (see directory_sync.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "server/directory_store.h"

namespace bv::server {

struct DirectoryRoom {
  std::string version, name;
  int32_t players = 0, maxPlayers = 0;
  bool open = true;
  bool operator==(const DirectoryRoom&) const = default;
};

// What one room host holds, as it last published it.
struct HostState {
  std::string id;       // unique in the set: "process/shard"
  std::string address;  // where clients reach it; empty: the address they reached the process at
  uint16_t port = 0;
  bool ownsRooms = true;  // the front host only serves the lobby
  int capacity = 0;       // users it takes in rooms (0: none)
  int inRooms = 0;        // users in its rooms now
  int load = 0;           // filled in by the directory's answers: users in rooms and on their way there
  std::map<std::string, int32_t> users;  // welcomed users per game version
  std::vector<DirectoryRoom> rooms;
  bool operator==(const HostState&) const = default;
};

class RoomDirectory {
 public:
  using Clock = std::chrono::steady_clock;
  // A hand-over not confirmed by the host within this long no longer counts against it.
  static constexpr std::chrono::seconds kPendingFor{5};

  // Replaces what the host published before (hosts are told apart by id). The users who arrived
  // for rooms (version, room name) since the last publish are now counted in it, no longer pending.
  void Publish(HostState state, const std::vector<std::pair<std::string, std::string>>& arrivals = {});
  void Withdraw(const std::string& hostId);
  // Hosts of other processes, replacing the ones learnt before (a remote store calls this). A host
  // of another process confirms no arrivals: users on their way to a room it now lists are counted
  // in its state from here on (twice counted, it would look full).
  void SetRemote(std::vector<HostState> hosts);
  std::vector<HostState> Snapshot() const;
  // The hosts of this process, as they last published.
  std::vector<HostState> LocalHosts() const;
  // Some host owning rooms has room for one more user (counting users on their way).
  bool HasRoom();
  // Raised whenever anything changes: lobby lists are pushed again when it moves.
  uint64_t generation() const;

  // The host owning (or about to own) a room; empty when no host has it. Answers carry the load.
  std::optional<HostState> Owner(const std::string& version, const std::string& name);
  // The host owning rooms to put a new room of `places` players on: the least-loaded one whose rooms'
  // places, counted full, leave room for it (so a room placed early can still fill), else the
  // least-loaded one with room for one more user; empty: the set is full.
  std::optional<HostState> Place(const std::string& version, const std::string& name, int places = 1);
  // Counts a user on their way to a host for a room until the host publishes the arrival or it expires.
  void Expect(const std::string& hostId, const std::string& version, const std::string& name);
  // Users of all hosts for a game version, and the rooms of that version.
  int32_t UsersOf(const std::string& version) const;
  std::vector<DirectoryRoom> RoomsOf(const std::string& version) const;

  // ---- room names claimed in a shared store before a room is created (see DirectorySync) ----
  enum class Claim {
    Held,     // the host may create the room (always so while claims are off)
    Pending,  // asked; the directory's generation moves when the store has answered
    Taken,    // another host holds the name
  };
  // Claims are on while a sync thread answers them; `wake` tells it that one is waiting.
  void EnableClaims(std::function<void()> wake);
  void DisableClaims();
  Claim ClaimRoom(const std::string& version, const std::string& name, const std::string& hostId);
  // For the sync thread: the claims to send now (new ones; with `refresh`, every held one too) and,
  // with `refresh`, the ones to give up (rooms no longer listed by their host of this process).
  void ClaimsToSend(bool refresh, std::vector<RoomClaim>* ask, std::vector<RoomClaim>* release);
  // The store's answers to `asked` (null: it could not be reached, and rooms are created unclaimed
  // rather than not at all). Returns the rooms this process lists that another host claims too.
  std::vector<RoomClaim> ClaimAnswers(const std::vector<RoomClaim>& asked, const std::vector<bool>* held);

 private:
  using PendingKey = std::tuple<std::string, std::string, std::string>;  // host, version, room
  void Expire(Clock::time_point now);
  int LoadOf(const HostState& h) const;
  int PendingFor(const PendingKey& key) const;
  // Users a host's rooms take when full, counting rooms placed on it that it does not list yet.
  int ReservedOf(const HostState& h) const;
  const HostState* Find(const std::string& hostId) const;

  mutable std::mutex mutex_;
  std::map<std::string, HostState> local_;
  std::vector<HostState> remote_;
  std::map<PendingKey, std::deque<Clock::time_point>> pending_;
  std::map<PendingKey, int> placed_;  // places of rooms placed and not yet listed by their host
  uint64_t generation_ = 0;
  struct ClaimEntry {
    std::string host;
    Claim state = Claim::Pending;
    Clock::time_point since;
    bool conflict = false;  // listed here and claimed by another host too (said once)
  };
  std::function<void()> wakeClaims_;                                  // empty: claims are off
  std::map<std::pair<std::string, std::string>, ClaimEntry> claims_;  // (version, room name)
};

}  // namespace bv::server
