// Admission and the lobby: sessions come and go, hello lets them in (or refuses them), and the
// lobby's lists and counts.
#include <enet/enet.h>

#include <algorithm>

#include "server/room_server_send.h"

namespace bv::server {
namespace {

using Clock = std::chrono::steady_clock;

std::string AddressText(const ENetAddress& a) {
  char host[64] = {0};
  enet_address_get_host_ip(&a, host, sizeof host);
  return std::string(host) + ":" + std::to_string(a.port);
}

}  // namespace

void RoomServer::OnConnect(ENetPeer* peer) {
  auto s = std::make_unique<Session>();
  s->id = nextSession_++;
  s->peer = peer;
  s->address = AddressText(peer->address);
  s->tokens = config_.messagesPerSecond;
  s->refill = Clock::now();
  peer->data = s.get();
  log_->info("connect {} (session {})", s->address, s->id);
  sessions_[s->id] = std::move(s);
}

void RoomServer::Drop(Session& s, const std::string& reason) {
  log_->warn("dropped peer {} (session {}): {}", s.address, s.id, reason);
  if (s.peer) enet_peer_disconnect(s.peer, 1);
  Forget(s, nullptr);
}

void RoomServer::Forget(Session& s, const char* why) {
  if (why) log_->info("disconnect {} (session {}): {}", s.address, s.id, why);
  LeaveCurrentRoom(s);
  if (s.welcomed) {
    --welcomed_;
    lobbyDirty_.insert(s.version);
  }
  if (s.peer) s.peer->data = nullptr;
  sessions_.erase(s.id);
}

void RoomServer::HandlePayloadForTest(const void* data, size_t size) {
  Session* s = nullptr;
  for (auto& [id, x] : sessions_)
    if (!x->peer) s = x.get();
  if (!s) {
    auto fresh = std::make_unique<Session>();
    fresh->id = nextSession_++;
    fresh->address = "test";
    fresh->tokens = config_.messagesPerSecond;
    fresh->refill = Clock::now();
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
  if (welcomed_ >= config_.maxUsers) {
    log_->warn("refused peer {}: maximum concurrent users ({}) reached", s.address, config_.maxUsers);
    return Refuse(s, net::ErrorCode::MaxUsers, "maximum concurrent users reached");
  }
  s.welcomed = true;
  s.version = m.gameVersion;
  s.nick = m.nick;
  ++welcomed_;
  lobbyDirty_.insert(s.version);
  Send(s, net::Welcome{});
}

void RoomServer::Refuse(Session& s, net::ErrorCode code, const char* text) {
  Send(s, net::Refused{static_cast<uint8_t>(code), text});
  FlushSession(s);
  if (s.peer) enet_peer_disconnect_later(s.peer, 2);
}

void RoomServer::OnJoinLobby(Session& s, net::JoinLobby& m) {
  s.wantsLobby = m.join;
  Send(s, net::LobbyJoined{m.join});
  if (m.join && !s.room) SendLobbyState(s);
}

void RoomServer::OnSetNick(Session& s, net::SetNick& m) {
  s.nick = m.nick;
  if (Room* room = s.room)
    if (RoomPlayer* p = room->Find(s.actor)) {
      p->nick = m.nick;
      Broadcast(*room, net::NickChanged{s.actor, m.nick}, s.actor);
    }
}

void RoomServer::OnStatsRequest(Session& s, net::StatsRequest&) { Send(s, stats()); }

// ---- lobby ----

int RoomServer::UsersOf(const std::string& version) const {
  int n = 0;
  for (auto& [id, s] : sessions_)
    if (s->welcomed && s->version == version) ++n;
  return n;
}

void RoomServer::SendLobbyState(Session& s) {
  net::RoomList list;
  int rooms = 0;
  for (auto& [key, r] : rooms_) {
    if (key.first != s.version) continue;
    ++rooms;
    if (list.rooms.size() < 500)
      list.rooms.push_back(
          {r->name(), static_cast<int32_t>(r->players().size()), r->maxPlayers(), r->open()});
  }
  Send(s, list);
  Send(s, net::LobbyStats{UsersOf(s.version), rooms});
}

void RoomServer::PushLobby(bool force) {
  if (lobbyDirty_.empty()) return;
  auto now = Clock::now();
  if (!force && std::chrono::duration<double>(now - lastLobbyPush_).count() < config_.lobbyPushSeconds)
    return;
  lastLobbyPush_ = now;
  for (auto& [id, s] : sessions_)
    if (s->welcomed && s->wantsLobby && !s->room && lobbyDirty_.count(s->version)) SendLobbyState(*s);
  lobbyDirty_.clear();
}

}  // namespace bv::server
