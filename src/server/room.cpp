/*
 * Holds a room's players and the ordered store of spawns and calls that is replayed to late
 * joiners. The entries live in the list cache_, while spawns_ and calls_ index it by iterators,
 * which stay valid as other entries come and go. Each change must keep the list, its index, the
 * object counts and cacheBytes_ in step.
 */
#include "server/room.h"

#include <algorithm>

namespace bv::server {
namespace {

// An estimate, not the exact wire size: strings and lists count their content plus 4, other values
// a flat 12. Three Vec2 make 3 * 8 + 4 = 28.
size_t ValueBytes(const NetValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return s->size() + 4;
  if (auto* l = std::get_if<std::vector<int32_t>>(&v)) return l->size() * 4 + 4;
  if (auto* l2 = std::get_if<std::vector<Vec2>>(&v)) return l2->size() * 8 + 4;
  return 12;
}

// Added on insertion and computed again in Erase, so an entry must not change while it is stored,
// or cacheBytes_ drifts.
size_t EntryBytes(const CacheEntry& e) {
  size_t n = 32 + e.name.size();
  for (auto& v : e.args) n += ValueBytes(v);
  return n;
}

}  // namespace

// Leaves the indexes alone: the caller has to remove the matching entry of calls_ or spawns_
// itself.
std::list<CacheEntry>::iterator Room::Erase(std::list<CacheEntry>::iterator it) {
  cacheBytes_ -= EntryBytes(*it);
  return cache_.erase(it);
}

// The pointer is good only until a player is added or removed, since players_ is a vector.
RoomPlayer* Room::Find(int32_t actor) {
  for (auto& p : players_)
    if (p.actor == actor) return &p;
  return nullptr;
}

RoomPlayer* Room::Add(uint32_t session, std::string nick) {
  // Steps past numbers in use and wraps from kMaxActor to 1. If actor 1 of 1 and 2 leaves, the
  // next still gets 3. The count of tries ends the search when no number is free.
  for (int32_t tries = 0; Find(nextActor_) || nextActor_ > kMaxActor || nextActor_ < 1; ++tries) {
    if (tries > kMaxActor) return nullptr;
    nextActor_ = nextActor_ >= kMaxActor || nextActor_ < 1 ? 1 : nextActor_ + 1;
  }
  RoomPlayer p;
  p.actor = nextActor_++;
  p.session = session;
  p.nick = std::move(nick);
  if (players_.empty()) master_ = p.actor;
  players_.push_back(std::move(p));
  return &players_.back();
}

RoomPlayer* Room::AddBot(int32_t controller, std::string nick) {
  // The room's limit is checked here for bots; Add itself does not look at it.
  if (full() || !Find(controller)) return nullptr;
  RoomPlayer* bot = Add(0, std::move(nick));
  if (bot) bot->controller = controller;
  return bot;
}

int32_t Room::NewestBot() const {
  for (auto it = players_.rbegin(); it != players_.rend(); ++it)
    if (it->controller != 0) return it->actor;
  return 0;
}

std::vector<int32_t> Room::BotsOf(int32_t controller) const {
  std::vector<int32_t> out;
  for (auto& p : players_)
    if (p.controller == controller) out.push_back(p.actor);
  return out;
}

// Bots driven by the leaving player are not removed here; BotsOf lists them.
std::optional<int32_t> Room::Remove(int32_t actor) {
  auto it = std::find_if(players_.begin(), players_.end(), [actor](auto& p) { return p.actor == actor; });
  if (it == players_.end()) return std::nullopt;
  players_.erase(it);
  RemovePlayerObjects(actor);
  // The objects took their calls with them; this drops what the player sent to objects of others.
  // The index key is built from the entry, so it is erased first.
  for (auto c = cache_.begin(); c != cache_.end();) {
    if (!c->isSpawn && c->sender == actor) {
      calls_.erase({c->viewId, c->name});
      c = Erase(c);
    } else {
      ++c;
    }
  }
  if (master_ != actor) return std::nullopt;
  // The earliest joiner left.
  auto next = std::find_if(players_.begin(), players_.end(), [](auto& p) { return p.controller == 0; });
  // Also 0 when only bots are left.
  master_ = next == players_.end() ? 0 : next->actor;
  return master_;
}

bool Room::MergeProps(int32_t actor, const net::Properties& props) {
  RoomPlayer* p = Find(actor);
  if (!p) return false;
  // Works on a copy, so a refused write changes nothing. The limits apply to the merged result,
  // not to the write alone.
  net::Properties merged = p->props;
  for (auto& [k, v] : props) {
    if (std::holds_alternative<std::monostate>(v))
      merged.erase(k);
    else
      merged[k] = v;
  }
  size_t bytes = 0;
  for (auto& [k, v] : merged) bytes += k.size() + ValueBytes(v);
  if (merged.size() > net::Limits::kPropsPerPlayer || bytes > kMaxPropBytesPerPlayer) return false;
  p->props = std::move(merged);
  return true;
}

std::optional<uint32_t> Room::NameId(const std::string& name) {
  auto it = nameIds_.find(name);
  if (it != nameIds_.end()) return it->second;
  if (names_.size() >= kMaxNames) return std::nullopt;
  names_.push_back(name);
  // Taken after the push, so ids start at 1 and NameOf subtracts 1. Known names still resolve when
  // the table is full.
  auto id = static_cast<uint32_t>(names_.size());
  nameIds_[name] = id;
  return id;
}

int32_t Room::ObjectOwner(uint32_t viewId) const {
  auto it = spawns_.find(viewId);
  return it == spawns_.end() ? 0 : it->second->sender;
}

bool Room::AddSpawn(int32_t owner, uint32_t viewId, std::string resource, Vec3 pos, float rot) {
  if (spawns_.count(viewId) || objectCount_[owner] >= kMaxObjectsPerPlayer ||
      cache_.size() >= kMaxCacheEntries)
    return false;
  CacheEntry e;
  e.isSpawn = true;
  e.sender = owner;
  e.viewId = viewId;
  e.name = std::move(resource);
  e.position = pos;
  e.rotation = rot;
  // Measured before the entry is moved into the list. Unlike Buffer, a spawn that does not fit is
  // refused and evicts nothing.
  size_t bytes = EntryBytes(e);
  if (cacheBytes_ + bytes > kMaxCacheBytes) return false;
  cacheBytes_ += bytes;
  spawns_[viewId] = cache_.insert(cache_.end(), std::move(e));
  ++objectCount_[owner];
  return true;
}

void Room::DropCallsOf(uint32_t viewId) {
  // The empty name sorts before all others, so for object 7 the walk starts at its first call and
  // stops at the first key of another object.
  for (auto it = calls_.lower_bound({viewId, std::string()});
       it != calls_.end() && it->first.first == viewId;) {
    Erase(it->second);
    it = calls_.erase(it);
  }
}

void Room::RemoveObject(uint32_t viewId) {
  DropCallsOf(viewId);
  auto it = spawns_.find(viewId);
  if (it == spawns_.end()) return;
  if (--objectCount_[it->second->sender] == 0) objectCount_.erase(it->second->sender);
  Erase(it->second);
  spawns_.erase(it);
}

std::vector<uint32_t> Room::RemovePlayerObjects(int32_t actor) {
  // Ids are gathered first because RemoveObject erases from cache_, which would break a loop
  // running over it.
  std::vector<uint32_t> ids;
  for (auto& e : cache_)
    if (e.isSpawn && e.sender == actor) ids.push_back(e.viewId);
  for (uint32_t id : ids) RemoveObject(id);
  return ids;
}

bool Room::Buffer(int32_t sender, uint32_t viewId, const std::string& method, std::vector<NetValue> args) {
  Key key{viewId, method};
  // The earlier call is erased rather than overwritten, so the new one goes to the end of the
  // replay order.
  if (auto it = calls_.find(key); it != calls_.end()) {
    Erase(it->second);
    calls_.erase(it);
  }
  CacheEntry e;
  e.sender = sender;
  e.viewId = viewId;
  e.name = method;
  e.args = std::move(args);
  size_t bytes = EntryBytes(e);
  // Oldest calls first; objects stay, since the calls after them need them.
  for (auto c = cache_.begin();
       c != cache_.end() && (cacheBytes_ + bytes > kMaxCacheBytes || cache_.size() >= kMaxCacheEntries);) {
    if (c->isSpawn) {
      ++c;
      continue;
    }
    calls_.erase({c->viewId, c->name});
    c = Erase(c);
  }
  // Still true when spawns alone fill the store or the call by itself exceeds the cap.
  if (cacheBytes_ + bytes > kMaxCacheBytes || cache_.size() >= kMaxCacheEntries) return false;
  cacheBytes_ += bytes;
  calls_[key] = cache_.insert(cache_.end(), std::move(e));
  return true;
}

}  // namespace bv::server
