#include "server/room_server.h"

#include "server/send_batch.h"

#include <enet/enet.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <time.h>

#include <algorithm>
#include <mutex>

namespace bv::server {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFlushChunk = 16 * 1024;
constexpr size_t kServerPacketLimit = 256 * 1024;
constexpr int kMaxEventsPerPoll = 20000;

void EnsureEnet() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

std::string AddressText(const ENetAddress& a) {
  char host[64] = {0};
  enet_address_get_host_ip(&a, host, sizeof host);
  return std::string(host) + ":" + std::to_string(a.port);
}

uint64_t ThreadCpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint32_t PacketFlags(uint8_t channel) {
  return channel == net::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
}

}  // namespace

RoomServer::RoomServer(ServerConfig config, std::shared_ptr<spdlog::logger> log)
    : config_(std::move(config)), log_(std::move(log)) {
  if (!log_) {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    log_ = std::make_shared<spdlog::logger>("room-server", sink);
  }
  log_->set_level(spdlog::level::from_str(config_.logLevel));
  started_ = lastLobbyPush_ = Clock::now();
}

RoomServer::~RoomServer() {
  if (host_) {
    for (auto& [id, s] : sessions_)
      if (s->peer) enet_peer_disconnect_now(s->peer, 0);
    enet_host_destroy(host_);
  }
}

bool RoomServer::Start(std::string* error) {
  EnsureEnet();
  ENetAddress addr{};
  if (enet_address_set_host_ip(&addr, config_.bind.c_str()) != 0) {
    if (error) *error = "bad bind address " + config_.bind;
    return false;
  }
  addr.port = config_.port;
  // Room above the limit so that refused users hear why.
  size_t peers = static_cast<size_t>(std::max(1, config_.maxUsers)) + 64;
  peers = std::min<size_t>(peers, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  host_ = enet_host_create(&addr, peers, net::kChannelCount, 0, 0);
  if (!host_) {
    if (error) *error = "cannot bind " + config_.bind + ":" + std::to_string(config_.port);
    return false;
  }
  host_->maximumPacketSize = kServerPacketLimit;
  // No range coder: on datagrams this small it costs more time than it saves bytes.
  batch_ = std::make_unique<SendBatch>(static_cast<int>(host_->socket));
  ENetAddress bound{};
  enet_socket_get_address(host_->socket, &bound);
  port_ = bound.port;
  log_->info("listening on {}:{} (max users {}, max rooms {})", config_.bind, port_, config_.maxUsers,
             config_.maxRooms);
  return true;
}

void RoomServer::Run(const std::atomic<bool>& stop) {
  int wait = config_.batchMs > 0 ? std::max(1, static_cast<int>(config_.batchMs / 2)) : 5;
  while (!stop.load()) Poll(wait);
}

void RoomServer::Poll(int timeoutMs) {
  if (!host_) return;
  // CPU time, so that ENet's own work counts and the wait for traffic does not.
  uint64_t cpuFrom = ThreadCpuMicros();
  ENetEvent ev;
  int r = enet_host_service(host_, &ev, static_cast<enet_uint32>(timeoutMs));
  {
    SendBatch::Scope batched(*batch_);  // closed before the CPU time is read: it sends
    HandleEvents(r, ev);
    PushLobby(false);
    Flush();
  }
  stats_.bytesIn += host_->totalReceivedData;
  stats_.bytesOut += host_->totalSentData;
  stats_.datagramsIn += host_->totalReceivedPackets;
  stats_.datagramsOut += host_->totalSentPackets;
  host_->totalReceivedData = host_->totalSentData = host_->totalReceivedPackets = host_->totalSentPackets = 0;
  busyMicros_ += ThreadCpuMicros() - cpuFrom;
}

// Handles the event the service returned and the ones queued behind it.
void RoomServer::HandleEvents(int r, ENetEvent& ev) {
  for (int n = 0; r > 0 && n < kMaxEventsPerPoll; ++n) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        OnConnect(ev.peer);
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        auto* s = static_cast<Session*>(ev.peer->data);
        if (s) OnReceive(*s, ev.packet->data, ev.packet->dataLength, ev.channelID);
        enet_packet_destroy(ev.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        if (auto* s = static_cast<Session*>(ev.peer->data)) Forget(*s, "disconnected");
        break;
      default:
        break;
    }
    r = enet_host_check_events(host_, &ev);
  }
}

net::Stats RoomServer::stats() const {
  net::Stats s = stats_;
  s.users = welcomed_;
  s.rooms = static_cast<int32_t>(rooms_.size());
  s.busyMicros = busyMicros_;
  s.uptimeMicros = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count());
  return s;
}

// ---- sessions ----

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

void RoomServer::OnReceive(Session& s, const uint8_t* data, size_t size, uint8_t channel) {
  if (size > net::Limits::kClientDatagram)
    return Drop(s, "oversized message (" + std::to_string(size) + " bytes)");
  std::vector<net::Message> msgs;
  std::string err;
  if (!net::Decode(data, size, msgs, &err)) return Drop(s, err);
  if (msgs.size() > net::Limits::kMessagesPerDatagram) return Drop(s, "too many messages in one datagram");
  auto now = Clock::now();
  double rate = config_.messagesPerSecond;
  s.tokens = std::min(2 * rate, s.tokens + rate * std::chrono::duration<double>(now - s.refill).count());
  s.refill = now;
  s.tokens -= static_cast<double>(msgs.size());
  if (s.tokens < 0) return Drop(s, "rate limit exceeded");
  for (auto& m : msgs) {
    if (std::string bad = net::Validate(m); !bad.empty()) return Drop(s, bad);
    bool isStream = std::holds_alternative<net::Stream>(m);
    if (isStream != (channel == net::kStreamChannel) && s.peer)
      return Drop(s, "message on the wrong channel");
  }
  stats_.messagesIn += msgs.size();
  uint32_t id = s.id;
  for (auto& m : msgs) {
    Handle(s, m);
    if (!sessions_.count(id)) return;  // dropped while handling
  }
}

// ---- sending ----

void RoomServer::MarkDirty(Session& s) {
  if (s.queued) return;
  s.queued = true;
  dirty_.push_back(s.id);
}

template <class M>
void RoomServer::Send(Session& s, const M& m) {
  s.reliable.Add(m);
  ++stats_.messagesOut;
  MarkDirty(s);
  if (s.reliable.size() >= kFlushChunk) FlushSession(s);
}

void RoomServer::SendCopy(Session& s, const net::Writer& encoded, bool stream) {
  net::Writer& w = stream ? s.stream : s.reliable;
  w.Append(encoded);
  stats_.messagesOut += encoded.count();
  MarkDirty(s);
  if (w.size() >= kFlushChunk) FlushSession(s);
}

RoomServer::Session* RoomServer::SessionOf(const RoomPlayer& p) {
  auto it = sessions_.find(p.session);
  return it == sessions_.end() ? nullptr : it->second.get();
}

template <class M>
void RoomServer::Broadcast(Room& room, const M& m, int32_t except) {
  for (auto& p : room.players())
    if (p.actor != except)
      if (Session* s = SessionOf(p)) Send(*s, m);
}

void RoomServer::SendCall(Session& s, uint32_t rid, const std::string& method, const net::Writer& encoded) {
  if (s.known.size() <= rid) s.known.resize(rid + 1, false);
  if (!s.known[rid]) {
    s.known[rid] = true;
    Send(s, net::DefineName{rid, method});
  }
  SendCopy(s, encoded, false);
}

void RoomServer::FlushSession(Session& s) {
  if (!s.peer) {
    s.reliable.Clear();
    s.stream.Clear();
    return;
  }
  for (auto [w, ch] :
       {std::pair{&s.reliable, net::kReliableChannel}, std::pair{&s.stream, net::kStreamChannel}}) {
    if (w->empty()) continue;
    ENetPacket* p = enet_packet_create(w->data(), w->size(), PacketFlags(ch));
    if (enet_peer_send(s.peer, ch, p) != 0) enet_packet_destroy(p);
    w->Clear();
  }
}

void RoomServer::Flush() {
  auto now = Clock::now();
  auto window = std::chrono::microseconds(static_cast<int64_t>(config_.batchMs * 1000));
  size_t kept = 0;
  for (uint32_t id : dirty_) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) continue;  // gone since
    Session& s = *it->second;
    if (window.count() > 0 && now - s.lastFlush < window) {
      dirty_[kept++] = id;
      continue;
    }
    s.lastFlush = now;
    s.queued = false;
    FlushSession(s);
  }
  dirty_.resize(kept);
  if (host_) enet_host_flush(host_);
}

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

// ---- messages ----

void RoomServer::Handle(Session& s, net::Message& msg) {
  if (!s.welcomed && !std::holds_alternative<net::Hello>(msg)) return Drop(s, "message before hello");
  Room* room = s.room;
  auto needRoom = [&](const char* what) {
    if (room) return true;
    log_->debug("session {}: {} outside a room ignored", s.id, what);
    return false;
  };
  std::visit(
      [&](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, net::Hello>) {
          OnHello(s, m);
        } else if constexpr (std::is_same_v<T, net::JoinLobby>) {
          s.wantsLobby = m.join;
          Send(s, net::LobbyJoined{m.join});
          if (m.join && !s.room) SendLobbyState(s);
        } else if constexpr (std::is_same_v<T, net::EnterRoom>) {
          OnEnterRoom(s, m);
        } else if constexpr (std::is_same_v<T, net::LeaveRoom>) {
          if (!s.room)
            return Send(s, net::OpFailed{static_cast<uint8_t>(net::Op::LeaveRoom),
                                         static_cast<uint8_t>(net::ErrorCode::NotAllowed)});
          LeaveCurrentRoom(s);
          Send(s, net::RoomLeft{});
          if (s.wantsLobby) {
            Send(s, net::LobbyJoined{true});
            SendLobbyState(s);
          }
        } else if constexpr (std::is_same_v<T, net::SetNick>) {
          s.nick = m.nick;
          if (room)
            if (RoomPlayer* p = room->Find(s.actor)) {
              p->nick = m.nick;
              Broadcast(*room, net::NickChanged{s.actor, m.nick}, s.actor);
            }
        } else if constexpr (std::is_same_v<T, net::SetRoomOpen>) {
          if (!needRoom("room open")) return;
          if (room->master() != s.actor)
            return void(log_->warn("session {}: room open by non-master dropped", s.id));
          room->SetOpen(m.open);
          lobbyDirty_.insert(s.version);
        } else if constexpr (std::is_same_v<T, net::SetProps>) {
          if (!needRoom("property write")) return;
          if (!room->Find(m.actor)) return;
          if (!room->MergeProps(m.actor, m.props))
            return void(
                log_->warn("session {}: property write for actor {} too large, dropped", s.id, m.actor));
          Broadcast(*room, net::PropsChanged{s.actor, m.actor, m.props});
        } else if constexpr (std::is_same_v<T, net::Spawn>) {
          if (!needRoom("spawn")) return;
          if (net::ViewOwnerActor(m.viewId) != s.actor || m.viewId % net::kViewsPerActor == 0)
            return void(log_->warn("session {}: spawn with view {} not of actor {}, dropped", s.id, m.viewId,
                                   s.actor));
          if (!room->AddSpawn(s.actor, m.viewId, m.resource, m.position, m.rotation))
            return void(
                log_->warn("session {}: spawn of view {} refused (duplicate or too many)", s.id, m.viewId));
          Broadcast(*room, net::Spawned{s.actor, m.viewId, m.resource, m.position, m.rotation}, s.actor);
        } else if constexpr (std::is_same_v<T, net::Despawn>) {
          if (needRoom("destroy")) OnDespawn(s, m.viewId);
        } else if constexpr (std::is_same_v<T, net::DespawnPlayer>) {
          if (!needRoom("player destroy")) return;
          if (m.actor != s.actor && room->master() != s.actor)
            return void(log_->warn("session {}: destroy of actor {}'s objects by actor {} dropped", s.id,
                                   m.actor, s.actor));
          room->RemovePlayerObjects(m.actor);
          Broadcast(*room, net::PlayerDespawned{s.actor, m.actor}, s.actor);
        } else if constexpr (std::is_same_v<T, net::DefineName>) {
          if (s.names.size() >= net::Limits::kNamesPerPeer && !s.names.count(m.id))
            return Drop(s, "too many remote-call names");
          s.names[m.id] = m.name;
        } else if constexpr (std::is_same_v<T, net::Call>) {
          if (needRoom("remote call")) OnCall(s, m);
        } else if constexpr (std::is_same_v<T, net::Stream>) {
          if (!needRoom("stream")) return;
          int32_t owner = net::ViewOwnerActor(m.viewId);
          bool mayWrite = owner == s.actor || (owner == 0 && room->master() == s.actor);
          if (!mayWrite)
            return void(
                log_->warn("session {}: stream of view {} by non-owner {} dropped", s.id, m.viewId, s.actor));
          scratch_.Clear();
          scratch_.Add(net::Streamed{s.actor, m.viewId, std::move(m.values)});
          for (auto& p : room->players())
            if (p.actor != s.actor)
              if (Session* o = SessionOf(p)) SendCopy(*o, scratch_, true);
        } else if constexpr (std::is_same_v<T, net::SetScene>) {
          if (!needRoom("scene")) return;
          if (room->master() != s.actor)
            return void(log_->warn("session {}: scene load by non-master dropped", s.id));
          room->SetScene(m.name);
          Broadcast(*room, net::SceneChanged{m.name}, s.actor);
        } else if constexpr (std::is_same_v<T, net::StatsRequest>) {
          Send(s, stats());
        } else {
          Drop(s, "server message kind sent by a client");
        }
      },
      msg);
}

void RoomServer::OnHello(Session& s, net::Hello& m) {
  if (s.welcomed) return Drop(s, "second hello");
  if (m.protocol != net::kProtocolVersion) {
    Send(s, net::Refused{static_cast<uint8_t>(net::ErrorCode::VersionMismatch), "protocol version mismatch"});
    log_->warn("refused peer {}: protocol {} (server speaks {})", s.address, m.protocol,
               net::kProtocolVersion);
    FlushSession(s);
    if (s.peer) enet_peer_disconnect_later(s.peer, 2);
    return;
  }
  if (welcomed_ >= config_.maxUsers) {
    Send(s, net::Refused{static_cast<uint8_t>(net::ErrorCode::MaxUsers), "maximum concurrent users reached"});
    log_->warn("refused peer {}: maximum concurrent users ({}) reached", s.address, config_.maxUsers);
    FlushSession(s);
    if (s.peer) enet_peer_disconnect_later(s.peer, 2);
    return;
  }
  s.welcomed = true;
  s.version = m.gameVersion;
  s.nick = m.nick;
  ++welcomed_;
  lobbyDirty_.insert(s.version);
  Send(s, net::Welcome{});
}

void RoomServer::OnEnterRoom(Session& s, net::EnterRoom& m) {
  auto op = static_cast<net::Op>(static_cast<uint8_t>(net::Op::CreateRoom) + m.mode);
  auto fail = [&](net::ErrorCode c) {
    Send(s, net::OpFailed{static_cast<uint8_t>(op), static_cast<uint8_t>(c)});
  };
  if (s.room) return fail(net::ErrorCode::AlreadyInRoom);
  auto mode = static_cast<net::JoinMode>(m.mode);
  RoomKey key{s.version, m.name};
  auto it = rooms_.find(key);
  if (it == rooms_.end()) {
    if (mode == net::JoinMode::Join) return fail(net::ErrorCode::RoomMissing);
    if (static_cast<int>(rooms_.size()) >= config_.maxRooms) return fail(net::ErrorCode::TooManyRooms);
    int32_t maxPlayers = m.maxPlayers == 0 ? net::Limits::kMaxPlayers : m.maxPlayers;
    auto room = std::make_unique<Room>(s.version, m.name, maxPlayers);
    Room& r = *room;
    rooms_[key] = std::move(room);
    log_->info("room created: '{}' (game version '{}', up to {} players)", m.name, s.version, maxPlayers);
    return JoinInto(s, r, true);
  }
  Room& r = *it->second;
  if (mode == net::JoinMode::Create) return fail(net::ErrorCode::NameTaken);
  if (!r.open()) return fail(net::ErrorCode::RoomClosed);
  if (r.full()) return fail(net::ErrorCode::RoomFull);
  JoinInto(s, r, false);
}

void RoomServer::JoinInto(Session& s, Room& room, bool created) {
  RoomPlayer& me = room.Add(s.id, s.nick);
  s.room = &room;
  s.actor = me.actor;
  s.known.clear();
  net::RoomJoined j;
  j.name = room.name();
  j.maxPlayers = room.maxPlayers();
  j.actor = me.actor;
  j.master = room.master();
  j.created = created;
  j.scene = room.scene();
  for (auto& p : room.players()) j.players.push_back({p.actor, p.nick, p.props});
  Send(s, j);
  // Replay in order: objects, then the calls buffered on them, as they were stored.
  net::Writer one;
  for (auto& e : room.cache()) {
    if (e.isSpawn) {
      Send(s, net::Spawned{e.sender, e.viewId, e.name, e.position, e.rotation});
    } else if (auto rid = room.NameId(e.name)) {
      one.Clear();
      one.Add(net::Called{e.sender, e.viewId, *rid, e.args});
      SendCall(s, *rid, e.name, one);
    }
  }
  net::PlayerEntered entered;
  entered.player = {me.actor, me.nick, me.props};
  Broadcast(room, entered, me.actor);
  lobbyDirty_.insert(s.version);
}

void RoomServer::LeaveCurrentRoom(Session& s) {
  Room* room = s.room;
  if (!room) return;
  int32_t actor = s.actor;
  s.room = nullptr;
  s.actor = 0;
  s.known.clear();
  auto newMaster = room->Remove(actor);
  lobbyDirty_.insert(room->version());
  if (room->empty()) {
    log_->info("room closed: '{}' (game version '{}')", room->name(), room->version());
    rooms_.erase({room->version(), room->name()});
    return;
  }
  Broadcast(*room, net::PlayerLeft{actor, false});
  if (newMaster) Broadcast(*room, net::MasterSwitched{*newMaster});
}

void RoomServer::OnCall(Session& s, net::Call& m) {
  auto it = s.names.find(m.method);
  if (it == s.names.end()) return Drop(s, "remote call with an undefined name id");
  Room& room = *s.room;
  const std::string& name = it->second;
  auto target = static_cast<net::Target>(m.target);
  if (target == net::Target::AllBuffered || target == net::Target::OthersBuffered)
    if (!room.Buffer(s.actor, m.viewId, name, m.args))
      log_->warn("room '{}': buffered-call store full, '{}' not kept", room.name(), name);
  auto rid = room.NameId(name);
  if (!rid) return;
  // Encoded once; every receiver gets the same bytes.
  scratch_.Clear();
  scratch_.Add(net::Called{s.actor, m.viewId, *rid, m.args});
  for (auto& p : room.players()) {
    if (p.actor == s.actor && target != net::Target::AllViaServer) continue;
    if (Session* o = SessionOf(p)) SendCall(*o, *rid, name, scratch_);
  }
}

void RoomServer::OnDespawn(Session& s, uint32_t viewId) {
  Room& room = *s.room;
  int32_t owner = net::ViewOwnerActor(viewId);
  bool ownerHere = owner != 0 && room.Find(owner) != nullptr;
  bool isMaster = room.master() == s.actor;
  bool allowed = owner == s.actor || (isMaster && !ownerHere);
  if (!allowed)
    return void(log_->warn("session {}: destroy of view {} by actor {} (not the owner) dropped", s.id, viewId,
                           s.actor));
  room.RemoveObject(viewId);
  Broadcast(room, net::Despawned{s.actor, viewId}, s.actor);
}

}  // namespace bv::server
