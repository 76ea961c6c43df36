#include "server/room_server.h"

#include "server/receive_batch.h"
#include "server/room_server_send.h"
#include "server/send_batch.h"

#include <enet/enet.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace bv::server {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kServerPacketLimit = 256 * 1024;
constexpr int kMaxEventsPerPoll = 20000;
// ENet asks for 256 KB: about 600 small datagrams, some 20 ms of a busy shard's traffic, or
// one burst of connections. A stall that long lost datagrams (handshakes among them); the kernel
// caps the request at net.core.rmem_max.
constexpr int kReceiveBufferBytes = 4 << 20;

void EnsureEnet() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

// Zero when the clock cannot be read (its thread has ended).
uint64_t CpuMicros(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return 0;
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
  ReleaseShared();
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
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, kReceiveBufferBytes);
  // No range coder: on datagrams this small it costs more time than it saves bytes.
  batch_ = std::make_unique<SendBatch>(static_cast<int>(host_->socket));
  received_ = std::make_unique<ReceiveBatch>(static_cast<int>(host_->socket));
  ENetAddress bound{};
  enet_socket_get_address(host_->socket, &bound);
  port_ = bound.port;
  log_->info("listening on {}:{} (max users {}, max rooms {})", config_.bind, port_, config_.maxUsers,
             config_.maxRooms);
  PublishIfDue(true);  // a set places rooms only on hosts it has heard of
  return true;
}

void RoomServer::Run(const std::atomic<bool>& stop) {
  int wait = config_.batchMs > 0 ? std::max(1, static_cast<int>(config_.batchMs / 2)) : 5;
  while (!stop.load()) Poll(wait);
}

void RoomServer::Poll(int timeoutMs) {
  if (!host_) return;
  // Busy time is the polling thread's CPU time (ENet's work counts, the wait for traffic does not),
  // read through the thread's clock when asked instead of twice a pass.
  if (!pollThreadKnown_) {
    pthread_getcpuclockid(pthread_self(), &pollClock_);
    pollCpuFrom_ = CpuMicros(pollClock_);
    pollThreadKnown_ = true;
  }
  ENetEvent ev;
  {
    // Opened before the service call, so that its acknowledgements and pings leave in the batch.
    SendBatch::Scope batched(*batch_);
    ReceiveBatch::Scope reading(*received_);
    int r = enet_host_service(host_, &ev, static_cast<enet_uint32>(timeoutMs));
    HandleEvents(r, ev);
    SweepAdmission();
    PublishIfDue(false);
    RetryParked();
    PushLobby();
    Flush();
  }
  stats_.bytesIn += host_->totalReceivedData;
  stats_.bytesOut += host_->totalSentData;
  stats_.datagramsIn += host_->totalReceivedPackets;
  stats_.datagramsOut += host_->totalSentPackets;
  host_->totalReceivedData = host_->totalSentData = host_->totalReceivedPackets = host_->totalSentPackets = 0;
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
  if (uint64_t now = pollThreadKnown_ ? CpuMicros(pollClock_) : 0; now >= pollCpuFrom_ && now != 0)
    busyMicros_ = now - pollCpuFrom_;
  s.busyMicros = busyMicros_;
  s.uptimeMicros = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count());
  return s;
}

// ---- sending ----

void RoomServer::MarkDirty(Session& s) {
  if (s.queued) return;
  s.queued = true;
  dirty_.push_back(s.id);
}

void RoomServer::SendCopy(Session& s, const net::Writer& encoded, bool stream) {
  if (stream) Unshare(s);
  net::Writer& w = stream ? s.stream : s.reliable;
  w.Append(encoded);
  stats_.messagesOut += encoded.count();
  MarkDirty(s);
  if (w.size() >= kFlushChunk) FlushSession(s);
}

void RoomServer::SendStream(Session& s, const net::Writer& encoded, int& shared) {
  if (!s.peer || !s.stream.empty() || s.sharedStream >= 0) return SendCopy(s, encoded, true);
  if (shared < 0) {
    ENetPacket* p = enet_packet_create(encoded.data(), encoded.size(), PacketFlags(net::kStreamChannel));
    if (!p) return SendCopy(s, encoded, true);
    ++p->referenceCount;
    shared = static_cast<int>(shared_.size());
    shared_.push_back({p, encoded.count()});
  }
  s.sharedStream = shared;
  stats_.messagesOut += encoded.count();
  MarkDirty(s);
}

void RoomServer::Unshare(Session& s) {
  if (s.sharedStream < 0) return;
  const SharedPacket& sp = shared_[static_cast<size_t>(s.sharedStream)];
  s.stream.AppendEncoded(reinterpret_cast<const char*>(sp.packet->data), sp.packet->dataLength, sp.count);
  s.sharedStream = -1;
}

void RoomServer::ReleaseShared() {
  for (auto& sp : shared_)
    if (--sp.packet->referenceCount == 0) enet_packet_destroy(sp.packet);
  shared_.clear();
}

RoomServer::Session* RoomServer::SessionOf(const RoomPlayer& p) {
  auto it = sessions_.find(p.session);
  return it == sessions_.end() ? nullptr : it->second.get();
}

size_t RoomServer::QueuedBytes(const ENetPeer* peer) {
  size_t n = 0;
  auto* list = &peer->outgoingCommands;
  for (ENetListIterator it = enet_list_begin(list); it != enet_list_end(list); it = enet_list_next(it))
    n += reinterpret_cast<const ENetOutgoingCommand*>(it)->fragmentLength;
  return n;
}

void RoomServer::FlushSession(Session& s) {
  const int shared = std::exchange(s.sharedStream, -1);
  if (!s.peer) {
    s.reliable.Clear();
    s.stream.Clear();
    return;
  }
  // A client that does not read would make the server hold everything for it.
  if (size_t queued = QueuedBytes(s.peer); queued > static_cast<size_t>(config_.maxQueuedBytes)) {
    s.reliable.Clear();
    s.stream.Clear();
    if (s.notReading == 0) stuck_.push_back(s.id);
    s.notReading = queued;
    return;
  }
  for (auto [w, ch] :
       {std::pair{&s.reliable, net::kReliableChannel}, std::pair{&s.stream, net::kStreamChannel}}) {
    if (w->empty()) continue;
    ENetPacket* p = enet_packet_create(w->data(), w->size(), PacketFlags(ch));
    if (enet_peer_send(s.peer, ch, p) != 0) enet_packet_destroy(p);
    w->Clear();
  }
  // Its one reference is held until the pass ends, so a refused send leaves nothing to free here.
  if (shared >= 0) enet_peer_send(s.peer, net::kStreamChannel, shared_[static_cast<size_t>(shared)].packet);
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
      Unshare(s);  // the shared packets go at the end of this pass
      dirty_[kept++] = id;
      continue;
    }
    s.lastFlush = now;
    s.queued = false;
    FlushSession(s);
  }
  dirty_.resize(kept);
  // Dropped here, not where the bytes were queued: a room may be mid-broadcast there.
  for (uint32_t id : std::exchange(stuck_, {}))
    if (auto it = sessions_.find(id); it != sessions_.end())
      Drop(*it->second, "not reading (" + std::to_string(it->second->notReading) + " bytes waiting)");
  if (host_) enet_host_flush(host_);
  ReleaseShared();
}

}  // namespace bv::server
