/*
 * Answers where a room lives and where a new one should go, by merging the states published by
 * this process's hosts with those learnt from other processes. Place and Expect record users on
 * their way; Publish, SetRemote or the passing of time takes them out again, so a host's load is
 * what it reported plus what was sent to it since. A second part tracks claims on room names:
 * ClaimRoom files one and wakes the sync thread, which collects it with ClaimsToSend and brings
 * the result to ClaimAnswers. Public methods take the one non-recursive mutex, private helpers
 * expect it held, and generation_ tells readers to look again.
 */
#include "server/room_directory.h"

#include <algorithm>
#include <set>

namespace bv::server {

void RoomDirectory::Publish(HostState state,
                            const std::vector<std::pair<std::string, std::string>>& arrivals) {
  std::lock_guard lock(mutex_);
  // Copied because the state is moved into local_ below, while the id is still needed as its key.
  std::string id = state.id;
  for (auto& [version, name] : arrivals) {
    auto it = pending_.find({id, version, name});
    // A user may arrive with nothing pending, for instance when the record has expired; the
    // published counts already include them.
    if (it == pending_.end()) continue;
    // One arrival settles one hand-over, the oldest. Empty queues are erased wherever they arise,
    // so there is always a front to pop.
    it->second.pop_front();
    if (it->second.empty()) pending_.erase(it);
  }
  // Once listed, a room's places are counted from its own maxPlayers; keeping the placed_ entry
  // would reserve them twice.
  for (auto& r : state.rooms) placed_.erase({id, r.version, r.name});
  local_[id] = std::move(state);
  ++generation_;
}

void RoomDirectory::Withdraw(const std::string& hostId) {
  std::lock_guard lock(mutex_);
  // Pending users of the host stay until they expire. Owner passes over them, since Find no longer
  // knows the id.
  local_.erase(hostId);
  ++generation_;
}

void RoomDirectory::SetRemote(std::vector<HostState> hosts) {
  std::lock_guard lock(mutex_);
  // The shared store may hand back this process's own hosts; the local state wins, and no host is
  // counted twice.
  std::erase_if(hosts, [&](const HostState& h) { return local_.count(h.id) != 0; });
  for (auto& h : hosts)
    for (auto& r : h.rooms) {
      // Drops the whole queue, not one entry per arrival. It runs before the equality test below
      // because users may have been sent to a room whose listing has not changed.
      pending_.erase({h.id, r.version, r.name});
      placed_.erase({h.id, r.version, r.name});
    }
  // Refreshed every second or so: lobbies are pushed again only when something moved.
  if (hosts == remote_) return;
  remote_ = std::move(hosts);
  ++generation_;
}

std::vector<HostState> RoomDirectory::LocalHosts() const {
  std::lock_guard lock(mutex_);
  std::vector<HostState> mine;
  for (auto& [id, h] : local_) mine.push_back(h);
  return mine;
}

bool RoomDirectory::HasRoom() {
  std::lock_guard lock(mutex_);
  // Stale hand-overs would make a host look fuller than it is, so they go before any load is read.
  Expire(Clock::now());
  auto fits = [&](const HostState& h) { return h.ownsRooms && LoadOf(h) < h.capacity; };
  return std::any_of(local_.begin(), local_.end(), [&](auto& kv) { return fits(kv.second); }) ||
         std::any_of(remote_.begin(), remote_.end(), fits);
}

std::vector<HostState> RoomDirectory::Snapshot() const {
  std::lock_guard lock(mutex_);
  std::vector<HostState> all;
  for (auto& [id, h] : local_) all.push_back(h);
  all.insert(all.end(), remote_.begin(), remote_.end());
  return all;
}

uint64_t RoomDirectory::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

// The pointer leads into local_ or remote_ and holds only while the caller keeps the mutex.
const HostState* RoomDirectory::Find(const std::string& hostId) const {
  if (auto it = local_.find(hostId); it != local_.end()) return &it->second;
  for (auto& h : remote_)
    if (h.id == hostId) return &h;
  return nullptr;
}

// Times are appended in clock order, so popping from the front can stop at the first one still
// young enough.
void RoomDirectory::Expire(Clock::time_point now) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    auto& times = it->second;
    while (!times.empty() && now - times.front() > kPendingFor) times.pop_front();
    it = times.empty() ? pending_.erase(it) : std::next(it);
  }
  // A placed room lives no longer than its pending users: if the creator never shows up, its
  // reserved places are freed with the hand-over.
  std::erase_if(placed_, [&](const auto& kv) { return pending_.count(kv.first) == 0; });
}

// With 40 users in rooms, two on their way to one room and one to another, the load is 43.
int RoomDirectory::LoadOf(const HostState& h) const {
  int n = h.inRooms;
  for (auto& [key, times] : pending_)
    if (std::get<0>(key) == h.id) n += static_cast<int>(times.size());
  return n;
}

// Rooms listed by a host win over rooms merely expected there. The result is a copy, as the states
// may change once the lock is released.
std::optional<HostState> RoomDirectory::Owner(const std::string& version, const std::string& name) {
  std::lock_guard lock(mutex_);
  Expire(Clock::now());
  auto owns = [&](const HostState& h) {
    return std::any_of(h.rooms.begin(), h.rooms.end(),
                       [&](const DirectoryRoom& r) { return r.version == version && r.name == name; });
  };
  auto answer = [&](const HostState& h) {
    HostState a = h;
    a.load = LoadOf(h);
    return a;
  };
  for (auto& [id, h] : local_)
    if (owns(h)) return answer(h);
  for (auto& h : remote_)
    if (owns(h)) return answer(h);
  // A room placed a moment ago, its creator still on the way.
  for (auto& [key, times] : pending_)
    if (std::get<1>(key) == version && std::get<2>(key) == name)
      if (const HostState* h = Find(std::get<0>(key))) return answer(*h);
  return std::nullopt;
}

// Counts expired times too, so callers run Expire first.
int RoomDirectory::PendingFor(const PendingKey& key) const {
  auto it = pending_.find(key);
  return it == pending_.end() ? 0 : static_cast<int>(it->second.size());
}

int RoomDirectory::ReservedOf(const HostState& h) const {
  // Users there or on their way, and the places their rooms still keep free.
  int n = LoadOf(h);
  // Users on their way are already in LoadOf, so only places nobody is heading for are added. A
  // room for 6 with 3 players and 1 pending adds 2; the clamp keeps an overbooked room from
  // lowering the sum.
  for (auto& r : h.rooms) n += std::max(0, r.maxPlayers - r.players - PendingFor({h.id, r.version, r.name}));
  for (auto& [key, places] : placed_)
    if (std::get<0>(key) == h.id) n += std::max(0, places - PendingFor(key));
  return n;
}

// Tries two rounds: first hosts that could take the whole room even with their other rooms full,
// then hosts with space for one more user. With capacity 10, 8 reserved and a load of 5, a room of
// 4 fails the first round (12 > 10) but passes the second.
std::optional<HostState> RoomDirectory::Place(const std::string& version, const std::string& name,
                                              int places) {
  std::lock_guard lock(mutex_);
  Expire(Clock::now());
  places = std::max(places, 1);
  const HostState* best = nullptr;
  int bestLoad = 0;
  // The least-loaded relative to capacity; ties go to the first (local hosts come first).
  auto pick = [&](auto&& loadOf) {
    auto consider = [&](const HostState& h) {
      if (!h.ownsRooms) return;
      int load = loadOf(h);
      // A negative load marks a host that does not qualify in this round.
      if (load < 0) return;
      // Compares load/capacity by cross-multiplying, in 64 bits against overflow: 30 of 100 beats
      // 20 of 50, as 30 * 50 < 20 * 100. Hosts with capacity 0 fail both rounds, so best never has
      // one.
      if (!best ||
          static_cast<int64_t>(load) * best->capacity < static_cast<int64_t>(bestLoad) * h.capacity) {
        best = &h;
        bestLoad = load;
      }
    };
    for (auto& [id, h] : local_) consider(h);
    for (auto& h : remote_) consider(h);
  };
  pick([&](const HostState& h) {
    int reserved = ReservedOf(h);
    return reserved + places <= h.capacity ? reserved : -1;
  });
  if (!best)
    pick([&](const HostState& h) {
      int load = LoadOf(h);
      return load < h.capacity ? load : -1;
    });
  if (!best) return std::nullopt;
  const PendingKey key{best->id, version, name};
  // The creator counts as on their way at once, so the next Place sees the higher load and Owner
  // finds the room before it is listed. The placed_ entry needs this one, or Expire would remove
  // it.
  pending_[key].push_back(Clock::now());
  placed_[key] = places;
  ++generation_;
  return *best;
}

void RoomDirectory::Expect(const std::string& hostId, const std::string& version, const std::string& name) {
  std::lock_guard lock(mutex_);
  pending_[{hostId, version, name}].push_back(Clock::now());
}

int32_t RoomDirectory::UsersOf(const std::string& version) const {
  std::lock_guard lock(mutex_);
  int32_t n = 0;
  auto add = [&](const HostState& h) {
    if (auto it = h.users.find(version); it != h.users.end()) n += it->second;
  };
  for (auto& [id, h] : local_) add(h);
  for (auto& h : remote_) add(h);
  return n;
}

// A name listed by two hosts appears twice; rooms placed but not yet listed are left out.
std::vector<DirectoryRoom> RoomDirectory::RoomsOf(const std::string& version) const {
  std::lock_guard lock(mutex_);
  std::vector<DirectoryRoom> out;
  auto add = [&](const HostState& h) {
    for (auto& r : h.rooms)
      if (r.version == version) out.push_back(r);
  };
  for (auto& [id, h] : local_) add(h);
  for (auto& h : remote_) add(h);
  return out;
}

// ---- claims ----

namespace {
// A claim for a room its host does not list (yet) is kept this long: the room is listed within a
// publish of its creation.
constexpr std::chrono::seconds kUnlistedClaimFor{2};
// How long a name is known to be taken before the store is asked again.
constexpr std::chrono::seconds kTakenFor{1};
}  // namespace

void RoomDirectory::EnableClaims(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wakeClaims_ = std::move(wake);
}

void RoomDirectory::DisableClaims() {
  std::lock_guard lock(mutex_);
  wakeClaims_ = nullptr;
  claims_.clear();
  // Entries waiting for an answer will get none now; the new generation makes them ask again, and
  // ClaimRoom then answers Held.
  ++generation_;
}

RoomDirectory::Claim RoomDirectory::ClaimRoom(const std::string& version, const std::string& name,
                                              const std::string& hostId) {
  std::function<void()> wake;
  Claim state = Claim::Held;
  {
    std::lock_guard lock(mutex_);
    if (!wakeClaims_) return Claim::Held;
    auto now = Clock::now();
    auto [it, fresh] = claims_.try_emplace({version, name});
    ClaimEntry& c = it->second;
    // The same host gets its standing answer, except that a Taken older than kTakenFor is asked
    // anew: after 0.5 s it is still Taken, after 1.2 s it turns Pending.
    if (!fresh && c.host == hostId && !(c.state == Claim::Taken && now - c.since > kTakenFor)) return c.state;
    if (!fresh && c.host != hostId && c.state != Claim::Taken) return Claim::Taken;  // another host here
    c = ClaimEntry{hostId, Claim::Pending, now, false};
    state = Claim::Pending;
    // Copied under the lock, since DisableClaims may clear the member before the call below.
    wake = wakeClaims_;
  }
  wake();  // outside the lock: the sync thread takes its own
  return state;
}

void RoomDirectory::ClaimsToSend(bool refresh, std::vector<RoomClaim>* ask, std::vector<RoomClaim>* release) {
  std::lock_guard lock(mutex_);
  ask->clear();
  release->clear();
  if (!wakeClaims_) return;
  auto now = Clock::now();
  if (refresh) {
    // Every room this process lists is claimed for its host (also rooms made while the store was away).
    std::set<std::pair<std::string, std::string>> listed;
    for (auto& [id, h] : local_)
      for (auto& r : h.rooms) {
        listed.insert({r.version, r.name});
        auto [it, fresh] = claims_.try_emplace({r.version, r.name});
        // The room exists here, so an earlier Taken gives way to Held. Pending and Held entries
        // keep their state and time.
        if (fresh || it->second.state == Claim::Taken) it->second = ClaimEntry{id, Claim::Held, now, false};
      }
    for (auto it = claims_.begin(); it != claims_.end();) {
      const ClaimEntry& c = it->second;
      // The time dates from when the claim was settled, so a long-lived room is given up at the
      // first refresh after it closes, while a new one gets its grace period.
      bool gone = !listed.count(it->first) && now - c.since > kUnlistedClaimFor;
      if (c.state == Claim::Held && gone) release->push_back({it->first.first, it->first.second, c.host});
      if ((c.state == Claim::Held && gone) || (c.state == Claim::Taken && now - c.since > kTakenFor))
        it = claims_.erase(it);
      else
        ++it;
    }
  }
  // Pending claims go out on every call until answered; held ones are repeated on a refresh.
  for (auto& [key, c] : claims_)
    if (c.state == Claim::Pending || (refresh && c.state == Claim::Held))
      ask->push_back({key.first, key.second, c.host});
}

std::vector<RoomClaim> RoomDirectory::ClaimAnswers(const std::vector<RoomClaim>& asked,
                                                   const std::vector<bool>* held) {
  std::lock_guard lock(mutex_);
  std::vector<RoomClaim> conflicts;
  auto now = Clock::now();
  for (size_t i = 0; i < asked.size(); ++i) {
    auto it = claims_.find({asked[i].version, asked[i].name});
    // The lock was free while the store was asked, so the entry may have been dropped or now
    // belong to another host; such an answer is ignored.
    if (it == claims_.end() || it->second.host != asked[i].host) continue;
    ClaimEntry& c = it->second;
    // A missing entry in a short answer list counts as a refusal, unlike a null list, which grants
    // everything.
    bool ours = !held || (i < held->size() && (*held)[i]);
    if (c.state == Claim::Pending) {
      c.state = ours ? Claim::Held : Claim::Taken;
      c.since = now;
    } else if (c.state == Claim::Held) {
      // A room already made here whose name another host holds now (its claim lapsed while the
      // store was away): it stays, and is said once.
      if (!ours && !c.conflict) conflicts.push_back(asked[i]);
      // Cleared when the store grants the name again, so a later conflict is reported anew.
      c.conflict = !ours;
    }
  }
  ++generation_;
  return conflicts;
}

}  // namespace bv::server
