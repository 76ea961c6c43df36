// Admission and the lobby: sessions come and go, hello lets them in (or refuses them), and the
// lobby's lists and counts.
#include <enet/enet.h>

#include <algorithm>

#include "server/room_directory.h"
#include "server/room_server_send.h"

namespace bv::server {
namespace {

using Clock = std::chrono::steady_clock;

// Takes connections in, lets them go and keeps the lobby's clients informed. A connection becomes
// a Session owned by sessions_ and pointed to by peer->data; it stays unwelcomed until OnHello
// accepts it, and SweepAdmission drops it if that takes too long. Forget undoes what admission
// counted, leaves the room and frees the session. Changes mark a game version in lobbyDirty_;
// PushLobby turns those marks into session ids in lobbyStale_ and sends each list once that
// session's wait is over.
std::string HostText(const ENetAddress& a) {
  char host[64] = {0};
  enet_address_get_host_ip(&a, host, sizeof host);
  return host;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// States in which ENet has given the peer a slot but its connect event has not been handed out, so
// no Session exists for it yet.
bool Handshaking(const ENetPeer& p) {
  return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p.state == ENET_PEER_STATE_CONNECTION_PENDING ||
         p.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

}  // namespace

int RoomServer::PeersOf(const std::string& host) const {
  auto it = perAddress_.find(host);
  return it == perAddress_.end() ? 0 : it->second;
}

void RoomServer::OnConnect(ENetPeer* peer) {
  // ENet reuses peer slots, so a start time left here would count against the next handshake in
  // the same slot.
  handshakes_.erase(peer);
  std::string host = HostText(peer->address);
  // Checked before a session exists, so a refused peer is never counted. With a limit of 4 the
  // fourth connection still finds 3 and passes; the fifth finds 4 and is refused.
  if (PeersOf(host) >= config_.peersPerAddress) {
    log_->warn("refused peer {}: {} connections from that address already", host, config_.peersPerAddress);
    enet_peer_disconnect_now(peer, 3);
    return;
  }
  auto s = std::make_unique<Session>();
  s->id = nextSession_++;
  s->peer = peer;
  s->host = host;
  s->address = host + ":" + std::to_string(peer->address.port);
  // A new session starts with one second's worth of both budgets; Spend lets them grow to two.
  s->tokens = config_.messagesPerSecond;
  s->byteTokens = config_.bytesPerSecond;
  s->refill = s->connected = Clock::now();
  // The raw pointer survives the move into sessions_ because the map holds the unique_ptr, not the
  // Session itself. Forget clears it before the session is freed.
  peer->data = s.get();
  // ENet's throttle drops unreliable packets when the round trip wavers and recovers over seconds:
  // on a jittery link a client's copies of the others stood still that long.
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
  log_->info("connect {} (session {})", s->address, s->id);
  ++perAddress_[host];
  sessions_[s->id] = std::move(s);
}

void RoomServer::SweepAdmission() {
  auto now = Clock::now();
  if (!host_ || now - lastSweep_ < std::chrono::milliseconds(100)) return;
  lastSweep_ = now;
  // Collected first, because Drop erases from sessions_ and would invalidate the iterator of a
  // loop over it.
  std::vector<Session*> late;
  for (auto& [id, s] : sessions_)
    if (s->peer && !s->welcomed && Seconds(now - s->connected) > config_.helloSeconds)
      late.push_back(s.get());
  for (Session* s : late) Drop(*s, "no hello in time");
  // ENet waits many seconds for a handshake that never finishes; one address holds only a few.
  std::unordered_map<std::string, int> open;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* p = &host_->peers[i];
    if (!Handshaking(*p)) {
      handshakes_.erase(p);
      continue;
    }
    // try_emplace keeps the time of the first sweep that saw this handshake, so its age grows from
    // one sweep to the next instead of restarting.
    auto [it, fresh] = handshakes_.try_emplace(p, now);
    int& count = open[HostText(p->address)];
    // Counting follows slot order: with a limit of 3, the fourth unfinished handshake of an
    // address in the array is reset, whatever its age.
    if (++count > config_.handshakesPerAddress || Seconds(now - it->second) > config_.handshakeSeconds) {
      log_->info(
          "handshake from {} reset ({})", HostText(p->address),
          count > config_.handshakesPerAddress ? "too many from that address" : "not finished in time");
      handshakes_.erase(it);
      enet_peer_reset(p);
    }
  }
}

// The session is destroyed when this returns, so callers must not touch s afterwards. A later ENet
// event for the peer finds its data pointer null.
void RoomServer::Drop(Session& s, const std::string& reason) {
  log_->warn("dropped peer {} (session {}): {}", s.address, s.id, reason);
  if (s.peer) enet_peer_disconnect(s.peer, 1);
  Forget(s, nullptr);
}

// A null reason means the caller has logged already. The room is left first, while the session
// still holds its actor number, and the erase comes last because it frees s.
void RoomServer::Forget(Session& s, const char* why) {
  if (why) log_->info("disconnect {} (session {}): {}", s.address, s.id, why);
  LeaveCurrentRoom(s);
  if (s.welcomed) {
    --welcomed_;
    lobbyDirty_.insert(s.version);
  }
  lobbyStale_.erase(s.id);
  if (s.peer) {
    s.peer->data = nullptr;
    // Entries go at zero, so the map holds only addresses with live connections. Sessions without
    // a peer were never counted and skip this.
    if (auto it = perAddress_.find(s.host); it != perAddress_.end() && --it->second <= 0)
      perAddress_.erase(it);
  }
  sessions_.erase(s.id);
}

void RoomServer::HandlePayloadForTest(const void* data, size_t size) {
  Session* s = nullptr;
  // The session without a peer is reused, so a hello fed in by one call still holds for the next.
  // If OnReceive drops it, the next call makes a new one.
  for (auto& [id, x] : sessions_)
    if (!x->peer) s = x.get();
  if (!s) {
    auto fresh = std::make_unique<Session>();
    fresh->id = nextSession_++;
    fresh->address = "test";
    fresh->tokens = config_.messagesPerSecond;
    fresh->byteTokens = config_.bytesPerSecond;
    fresh->refill = fresh->connected = Clock::now();
    s = fresh.get();
    sessions_[fresh->id] = std::move(fresh);
  }
  OnReceive(*s, static_cast<const uint8_t*>(data), size, 0);
  Flush();
}

void RoomServer::OnHello(Session& s, net::Hello& m) {
  if (s.welcomed) return Drop(s, "second hello");
  if (m.protocol != net::kProtocolVersion) {
    log_->warn("refused peer {}: protocol {} (server speaks {})", s.address, m.protocol,
               net::kProtocolVersion);
    return Refuse(s, net::ErrorCode::VersionMismatch, "protocol version mismatch");
  }
  // welcomed_ does not include this session yet: with maxUsers 100, the hello that finds 99 is
  // accepted and the next one is refused.
  if (welcomed_ >= config_.maxUsers) {
    log_->warn("refused peer {}: maximum concurrent users ({}) reached", s.address, config_.maxUsers);
    return Refuse(s, net::ErrorCode::MaxUsers, "maximum concurrent users reached");
  }
  // The front host of a set whose room hosts are all full: told now rather than at the room entry.
  if (config_.directory && !config_.ownsRooms && !config_.directory->HasRoom()) {
    log_->warn("refused peer {}: every room host is full", s.address);
    return Refuse(s, net::ErrorCode::ServerFull, "server full: every room host is at its capacity");
  }
  // The version must be set before it is marked dirty below, since the mark selects which lobby
  // clients hear of the new user.
  s.welcomed = true;
  s.version = m.gameVersion;
  s.nick = m.nick;
  ++welcomed_;
  lobbyDirty_.insert(s.version);
  Send(s, net::Welcome{});
}

// The flag makes Handle ignore whatever else the client sends. The reply is flushed before
// enet_peer_disconnect_later, which waits only for packets already queued in ENet. The session
// stays unwelcomed, so SweepAdmission still limits how long it can linger.
void RoomServer::Refuse(Session& s, net::ErrorCode code, const char* text) {
  s.refused = true;
  Send(s, net::Refused{static_cast<uint8_t>(code), text});
  FlushSession(s);
  if (s.peer) enet_peer_disconnect_later(s.peer, 2);
}

void RoomServer::OnJoinLobby(Session& s, net::JoinLobby& m) {
  s.wantsLobby = m.join;
  Send(s, net::LobbyJoined{m.join});
  if (m.join && !s.room) {
    // Only this session is marked. It gets its list at once unless nextLobby is still ahead, so
    // leaving and rejoining the lobby does not bring lists any faster.
    lobbyStale_.insert(s.id);
    PushLobby();
  }
}

void RoomServer::OnSetNick(Session& s, net::SetNick& m) {
  // The session's copy is what JoinInto passes to the next room; the room's own copy is changed
  // separately below.
  s.nick = m.nick;
  if (Room* room = s.room)
    if (RoomPlayer* p = room->Find(s.actor)) {
      p->nick = m.nick;
      Broadcast(*room, net::NickChanged{s.actor, m.nick}, s.actor);
    }
}

void RoomServer::OnStatsRequest(Session& s, net::StatsRequest&) { Send(s, stats()); }

// A server list's question: how busy this server is for its game version. Answered, then goodbye.
void RoomServer::OnProbe(Session& s, net::Probe& m) {
  int32_t rooms = 0;
  for (auto& [key, r] : rooms_) rooms += key.first == m.gameVersion;
  Send(s, net::ProbeReply{UsersOf(m.gameVersion), rooms, config_.maxUsers});
  if (s.welcomed) return;
  FlushSession(s);
  if (s.peer) enet_peer_disconnect_later(s.peer, 0);
}

// ---- lobby ----

int RoomServer::UsersOf(const std::string& version) const {
  int n = 0;
  for (auto& [id, s] : sessions_)
    if (s->welcomed && s->version == version) ++n;
  return n;
}

void RoomServer::SendLobbyState(Session& s) {
  net::RoomList list;
  net::LobbyStats counts;
  if (config_.directory) {
    FillLobby(s.version, list, counts);  // the rooms of every host of the set
  } else {
    for (auto& [key, r] : rooms_) {
      if (key.first != s.version) continue;
      ++counts.rooms;
      // Rooms past the cap are still counted: with 620 rooms the list carries 500 and the count
      // says 620.
      if (list.rooms.size() < 500)
        list.rooms.push_back(
            {r->name(), static_cast<int32_t>(r->players().size()), r->maxPlayers(), r->open()});
    }
    counts.playersOnline = UsersOf(s.version);
  }
  // The growth of the reliable buffer gives the size of this update. At 4000 bytes a second, 12000
  // bytes mean a wait of 3 seconds, unless lobbyPushSeconds is longer. Should the buffer have
  // shrunk meanwhile, the inner min makes the difference 0 instead of wrapping around.
  size_t before = s.reliable.size();
  Send(s, list);
  Send(s, counts);
  // The next list waits long enough to keep this client's lobby traffic under its budget.
  double wait = std::max(config_.lobbyPushSeconds,
                         static_cast<double>(s.reliable.size() - std::min(before, s.reliable.size())) /
                             std::max(1, config_.lobbyBytesPerSecond));
  s.nextLobby = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(wait * 1e6));
}

// Changes mark the lobby clients of their version; each gets the news when its own wait is over.
void RoomServer::PushLobby() {
  auto now = Clock::now();
  // Changes are gathered for at most 50 ms before clients are marked, or less if lobbyPushSeconds
  // is smaller. Until then the dirty versions simply pile up.
  if ((!lobbyDirty_.empty() || directoryMoved_) &&
      Seconds(now - lastLobbyPush_) >= std::min(0.05, config_.lobbyPushSeconds)) {
    lastLobbyPush_ = now;
    for (auto& [id, s] : sessions_)
      if (s->welcomed && s->wantsLobby && !s->room && (directoryMoved_ || lobbyDirty_.count(s->version)))
        lobbyStale_.insert(id);
    lobbyDirty_.clear();
    directoryMoved_ = false;
  }
  if (lobbyStale_.empty()) return;
  for (auto it = lobbyStale_.begin(); it != lobbyStale_.end();) {
    auto found = sessions_.find(*it);
    Session* s = found == sessions_.end() ? nullptr : found->second.get();
    // A client may have entered a room or left the lobby since it was marked; its mark is then
    // discarded unsent.
    if (!s || !s->wantsLobby || s->room) {
      it = lobbyStale_.erase(it);
    } else if (s->nextLobby <= now) {
      // The list is built now, not when the change happened, so several changes during one wait
      // reach the client as a single update.
      SendLobbyState(*s);
      it = lobbyStale_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace bv::server
