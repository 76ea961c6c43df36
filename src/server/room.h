// One room of the server: its players in join order, the master client, per-player properties and
// the replay store that late joiners receive (networked objects and buffered calls, in order).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/protocol.h"

namespace bv::server {

struct RoomPlayer {
  int32_t actor = 0;
  uint32_t session = 0;    // 0 for a bot
  int32_t controller = 0;  // a bot: the player whose client drives it
  std::string nick;
  net::Properties props;
};

// An entry of the replay store: a networked object or the latest buffered call of one
// (object, method) pair.
struct CacheEntry {
  bool isSpawn = false;
  int32_t sender = 0;  // the creator (owner) for a spawn
  uint32_t viewId = 0;
  std::string name;  // resource or method name
  Vec3 position;
  float rotation = 0;
  std::vector<NetValue> args;
};

class Room {
 public:
  static constexpr size_t kMaxObjectsPerPlayer = 256;
  static constexpr size_t kMaxCacheEntries = 8192;
  static constexpr size_t kMaxNames = 4096;
  static constexpr size_t kMaxPropBytesPerPlayer = 4096;
  // What late joiners are sent at most; above it the oldest buffered calls make room.
  static constexpr size_t kMaxCacheBytes = 1 << 20;
  // View ids hold an actor number in 16 bits.
  static constexpr int32_t kMaxActor = static_cast<int32_t>(net::kViewsPerActor - 1);

  Room(std::string version, std::string name, int32_t maxPlayers)
      : version_(std::move(version)), name_(std::move(name)), maxPlayers_(maxPlayers) {}

  const std::string& version() const { return version_; }
  const std::string& name() const { return name_; }
  int32_t maxPlayers() const { return maxPlayers_; }
  bool open() const { return open_; }
  void SetOpen(bool o) { open_ = o; }
  const std::string& scene() const { return scene_; }
  void SetScene(std::string s) { scene_ = std::move(s); }
  bool full() const { return static_cast<int32_t>(players_.size()) >= maxPlayers_; }
  bool empty() const { return players_.empty(); }

  const std::vector<RoomPlayer>& players() const { return players_; }
  RoomPlayer* Find(int32_t actor);
  const RoomPlayer* Find(int32_t actor) const { return const_cast<Room*>(this)->Find(actor); }
  int32_t master() const { return master_; }

  // Null when every actor number is in use. Numbers of players who left are reused only once the
  // counter has passed the largest.
  RoomPlayer* Add(uint32_t session, std::string nick);
  // A bot driven by the controller's client; null when the room is full or has no actor number left.
  RoomPlayer* AddBot(int32_t controller, std::string nick);
  // The bot that came last (0: none), and the bots of one controller.
  int32_t NewestBot() const;
  std::vector<int32_t> BotsOf(int32_t controller) const;
  // Removes a player with its objects and the calls it sent. Returns the new master when the
  // master changed (0 when the room is now empty); a bot never becomes master.
  std::optional<int32_t> Remove(int32_t actor);

  // Merges a property write (a null value removes the key). False when it would grow too large.
  bool MergeProps(int32_t actor, const net::Properties& props);

  // Room-wide short ids of remote-call names.
  std::optional<uint32_t> NameId(const std::string& name);
  const std::string& NameOf(uint32_t id) const { return names_.at(id - 1); }

  bool HasObject(uint32_t viewId) const { return spawns_.count(viewId) != 0; }
  int32_t ObjectOwner(uint32_t viewId) const;
  // False when the owner already has too many objects.
  bool AddSpawn(int32_t owner, uint32_t viewId, std::string resource, Vec3 pos, float rot);
  void RemoveObject(uint32_t viewId);
  // Removes every object of a player; returns their view ids.
  std::vector<uint32_t> RemovePlayerObjects(int32_t actor);
  // Keeps only the latest call per (object, method), in the order of those latest calls; past the
  // byte cap the oldest calls go first. False when the call does not fit at all.
  bool Buffer(int32_t sender, uint32_t viewId, const std::string& method, std::vector<NetValue> args);

  const std::list<CacheEntry>& cache() const { return cache_; }
  size_t cacheBytes() const { return cacheBytes_; }
  void SetNextActorForTest(int32_t n) { nextActor_ = n; }

  // The address (without port) of whoever created the room: rooms per address are capped.
  std::string creatorHost;

 private:
  using Key = std::pair<uint32_t, std::string>;
  void DropCallsOf(uint32_t viewId);
  std::list<CacheEntry>::iterator Erase(std::list<CacheEntry>::iterator it);

  std::string version_, name_;
  int32_t maxPlayers_;
  bool open_ = true;
  std::string scene_;
  std::vector<RoomPlayer> players_;
  int32_t master_ = 0;
  int32_t nextActor_ = 1;
  std::vector<std::string> names_;
  std::unordered_map<std::string, uint32_t> nameIds_;
  std::list<CacheEntry> cache_;
  std::map<Key, std::list<CacheEntry>::iterator> calls_;
  std::unordered_map<uint32_t, std::list<CacheEntry>::iterator> spawns_;
  std::unordered_map<int32_t, size_t> objectCount_;
  size_t cacheBytes_ = 0;
};

}  // namespace bv::server
