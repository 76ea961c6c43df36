// One host of a server set: room entries go to the host owning the room (or the least-loaded one
// for a new room), the host publishes its users and rooms, and its lobby lists the whole set.
#include <enet/enet.h>

#include "server/room_directory.h"
#include "server/room_server_send.h"

namespace bv::server {
namespace {

constexpr auto kPublishEvery = std::chrono::milliseconds(50);
constexpr size_t kListedRooms = 500;
// An entry waiting for a room name's claim (or for the room another server claimed to be listed)
// gives up after this long.
constexpr auto kParkedFor = std::chrono::seconds(3);

}  // namespace

bool RoomServer::AtCapacity() const {
  int inRooms = 0;
  for (auto& [key, r] : rooms_) inRooms += static_cast<int>(r->players().size());
  return inRooms >= config_.capacity;
}

bool RoomServer::RouteEntry(Session& s, const net::EnterRoom& m) {
  RoomDirectory& dir = *config_.directory;
  auto fail = [&](net::ErrorCode c, const char* why = nullptr) {
    if (why) log_->warn("session {}: room '{}': server full ({})", s.id, m.name, why);
    FailEntry(s, m, c);
    return true;
  };
  auto mode = static_cast<net::JoinMode>(m.mode);
  // A room made here takes its name's claim first: another server may be making it this moment.
  // False: the entry waits (or was refused).
  auto claimed = [&] {
    if (rooms_.count({s.version, m.name})) return true;
    switch (dir.ClaimRoom(s.version, m.name, config_.hostId)) {
      case RoomDirectory::Claim::Held:
        return true;
      case RoomDirectory::Claim::Taken:
        // Made elsewhere: a join follows it once it is listed.
        if (mode == net::JoinMode::Create) return !fail(net::ErrorCode::NameTaken);
        [[fallthrough]];
      case RoomDirectory::Claim::Pending:
        Park(s, m);
        return false;
    }
    return false;
  };
  // Handled on this host once its name is claimed: a user sent here is no longer on the way. True
  // when the entry is done with (waiting for the claim, refused, or this host is full).
  auto takeHere = [&](const char* whyFull) {
    if (!claimed()) return true;
    arrivals_.emplace_back(s.version, m.name);
    return AtCapacity() ? fail(net::ErrorCode::ServerFull, whyFull) : false;
  };
  if (auto owner = dir.Owner(s.version, m.name)) {
    if (owner->id == config_.hostId) return takeHere("this host is full");
    if (mode == net::JoinMode::Create) return fail(net::ErrorCode::NameTaken);
    if (owner->load >= owner->capacity) {
      log_->warn("session {}: room '{}' is on {} with {} of {} users", s.id, m.name, owner->id, owner->load,
                 owner->capacity);
      return fail(net::ErrorCode::ServerFull, "its host is full");
    }
    dir.Expect(owner->id, s.version, m.name);
    HandOver(s, *owner, m);
    return true;
  }
  if (mode == net::JoinMode::Join) return fail(net::ErrorCode::RoomMissing);
  // A room host takes a new room itself: the front host that sent the player placed it here, and
  // placing it again could send them back and forth between processes whose views differ.
  if (config_.ownsRooms) return takeHere("this host is full");
  const int32_t places =
      m.maxPlayers <= 0 ? net::Limits::kMaxPlayers : std::min(m.maxPlayers, net::Limits::kMaxPlayers);
  auto to = dir.Place(s.version, m.name, places);
  if (!to) {
    log_->warn("session {}: no room host has room for '{}': server full", s.id, m.name);
    return fail(net::ErrorCode::ServerFull);
  }
  if (to->id == config_.hostId) return takeHere(nullptr);
  HandOver(s, *to, m);
  return true;
}

void RoomServer::Park(Session& s, const net::EnterRoom& m) {
  auto now = std::chrono::steady_clock::now();
  // Parked again on a retry: it keeps its first deadline.
  auto until = retrying_ ? retryUntil_ : now + kParkedFor;
  if (now >= until) {
    log_->warn("session {}: room '{}': its name is held by another server, which does not list it", s.id,
               m.name);
    return FailEntry(s, m, net::ErrorCode::NameTaken);
  }
  s.parked = true;
  parked_.push_back({s.id, m, until});
}

void RoomServer::RetryParked() {
  if (parked_.empty()) return;
  auto now = std::chrono::steady_clock::now();
  bool due = claimsMoved_;
  for (auto& p : parked_) due |= now >= p.until;
  if (!due) return;
  claimsMoved_ = false;
  for (auto& p : std::exchange(parked_, {})) {
    auto it = sessions_.find(p.session);
    if (it == sessions_.end()) continue;
    Session& s = *it->second;
    s.parked = false;
    retrying_ = true;
    retryUntil_ = p.until;
    OnEnterRoom(s, p.entry);
    retrying_ = false;
  }
}

void RoomServer::HandOver(Session& s, const HostState& to, const net::EnterRoom& m) {
  log_->debug("session {}: room '{}' is on {}, handed over", s.id, m.name, to.id);
  Send(s, net::MoveTo{to.address, to.port, m.name, m.maxPlayers, m.mode});
  FlushSession(s);
  // The client reconnects by itself; the goodbye frees this host's peer at once.
  if (s.peer) enet_peer_disconnect_later(s.peer, 0);
}

void RoomServer::PublishIfDue(bool force) {
  if (!config_.directory) return;
  RoomDirectory& dir = *config_.directory;
  if (!lobbyDirty_.empty()) setDirty_ = true;
  auto now = std::chrono::steady_clock::now();
  if (setDirty_ && (force || publishNow_ || now - lastPublish_ >= kPublishEvery)) {
    publishNow_ = false;
    HostState h;
    h.id = config_.hostId;
    h.address = config_.publicAddress;
    h.port = port_;
    h.ownsRooms = config_.ownsRooms;
    h.capacity = config_.ownsRooms ? config_.capacity : 0;
    for (auto& [id, x] : sessions_)
      if (x->welcomed) ++h.users[x->version];
    for (auto& [key, r] : rooms_) {
      h.inRooms += static_cast<int>(r->players().size());
      h.rooms.push_back(
          {r->version(), r->name(), static_cast<int32_t>(r->players().size()), r->maxPlayers(), r->open()});
    }
    dir.Publish(std::move(h), arrivals_);
    arrivals_.clear();
    lastPublish_ = now;
    setDirty_ = false;
  }
  if (uint64_t g = dir.generation(); g != seenGeneration_) {
    seenGeneration_ = g;
    directoryMoved_ = true;
    claimsMoved_ = true;
  }
}

void RoomServer::FillLobby(const std::string& version, net::RoomList& list, net::LobbyStats& counts) {
  RoomDirectory& dir = *config_.directory;
  auto rooms = dir.RoomsOf(version);
  counts.rooms = static_cast<int32_t>(rooms.size());
  counts.playersOnline = dir.UsersOf(version);
  if (rooms.size() > kListedRooms) rooms.resize(kListedRooms);
  for (auto& r : rooms) list.rooms.push_back({r.name, r.players, r.maxPlayers, r.open});
}

}  // namespace bv::server
