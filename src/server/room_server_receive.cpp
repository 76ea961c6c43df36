// What clients send: every datagram passes OnReceive (size, decoding, the sender's budget, the
// checks of each message), then each message goes to the one handler of its kind. What every
// message of a kind needs (a welcome, a room, its channel) is checked here once.
#include <algorithm>
#include <array>

#include "server/room_server.h"

namespace bv::server {

struct RoomServer::Receivers {
  using Fn = void (*)(RoomServer&, Session&, net::Message&);
  struct Entry {
    Fn run = nullptr;  // null: a server message kind, which no client may send
    const char* what = "";
    bool needsRoom = false;  // ignored (with a debug line) outside a room
    uint8_t channel = net::kReliableChannel;
  };
  static constexpr size_t kKinds = std::variant_size_v<net::Message>;

  template <class M, void (RoomServer::*F)(Session&, M&)>
  static void Run(RoomServer& server, Session& s, net::Message& m) {
    (server.*F)(s, std::get<M>(m));
  }
  template <class M, void (RoomServer::*F)(Session&, M&)>
  static constexpr std::pair<size_t, Entry> On(const char* what, bool needsRoom,
                                               uint8_t channel = net::kReliableChannel) {
    return {net::Writer::KindOf<M>(), Entry{&Run<M, F>, what, needsRoom, channel}};
  }

  static const std::array<Entry, kKinds>& Table() {
    constexpr bool kRoom = true, kAnywhere = false;
    static const std::array<Entry, kKinds> table = [] {
      std::array<Entry, kKinds> t{};
      for (auto [kind, entry] : {
               On<net::Hello, &RoomServer::OnHello>("hello", kAnywhere),
               On<net::JoinLobby, &RoomServer::OnJoinLobby>("lobby", kAnywhere),
               On<net::EnterRoom, &RoomServer::OnEnterRoom>("room entry", kAnywhere),
               On<net::LeaveRoom, &RoomServer::OnLeaveRoom>("room leave", kAnywhere),
               On<net::SetNick, &RoomServer::OnSetNick>("nick", kAnywhere),
               On<net::SetRoomOpen, &RoomServer::OnSetRoomOpen>("room open", kRoom),
               On<net::SetProps, &RoomServer::OnSetProps>("property write", kRoom),
               On<net::Spawn, &RoomServer::OnSpawn>("spawn", kRoom),
               On<net::Despawn, &RoomServer::OnDespawn>("destroy", kRoom),
               On<net::DespawnPlayer, &RoomServer::OnDespawnPlayer>("player destroy", kRoom),
               On<net::DefineName, &RoomServer::OnDefineName>("name", kAnywhere),
               On<net::Call, &RoomServer::OnCall>("remote call", kRoom),
               On<net::Stream, &RoomServer::OnStream>("stream", kRoom, net::kStreamChannel),
               On<net::SetScene, &RoomServer::OnSetScene>("scene", kRoom),
               On<net::StatsRequest, &RoomServer::OnStatsRequest>("stats", kAnywhere),
               On<net::Probe, &RoomServer::OnProbe>("probe", kAnywhere),
               On<net::AddBot, &RoomServer::OnAddBot>("bot", kRoom),
               On<net::RemoveBot, &RoomServer::OnRemoveBot>("bot removal", kRoom),
           })
        t[kind] = entry;
      return t;
    }();
    return table;
  }
};

void RoomServer::OnReceive(Session& s, const uint8_t* data, size_t size, uint8_t channel) {
  if (size > net::Limits::kClientDatagram)
    return Drop(s, "oversized message (" + std::to_string(size) + " bytes)");
  std::vector<net::Message> msgs;
  std::string err;
  if (!net::Decode(data, size, msgs, &err)) return Drop(s, err);
  if (msgs.size() > net::Limits::kMessagesPerDatagram) return Drop(s, "too many messages in one datagram");
  if (!Spend(s, msgs.size(), size)) return Drop(s, "rate limit exceeded");
  for (auto& m : msgs)
    if (std::string bad = Check(s, m, channel); !bad.empty()) return Drop(s, bad);
  stats_.messagesIn += msgs.size();
  uint32_t id = s.id;
  for (auto& m : msgs) {
    Handle(s, m);
    if (!sessions_.count(id)) return;  // dropped while handling
  }
}

// Budgets of messages and of bytes per second for each session, with bursts up to two seconds'
// worth: many small messages and few large ones cost the relay alike.
bool RoomServer::Spend(Session& s, size_t messages, size_t bytes) {
  auto now = std::chrono::steady_clock::now();
  double elapsed = std::chrono::duration<double>(now - s.refill).count();
  double rate = config_.messagesPerSecond, byteRate = config_.bytesPerSecond;
  s.tokens = std::min(2 * rate, s.tokens + rate * elapsed);
  s.byteTokens = std::min(2 * byteRate, s.byteTokens + byteRate * elapsed);
  s.refill = now;
  s.tokens -= static_cast<double>(messages);
  s.byteTokens -= static_cast<double>(bytes);
  return s.tokens >= 0 && s.byteTokens >= 0;
}

std::string RoomServer::Check(const Session& s, const net::Message& m, uint8_t channel) const {
  if (std::string bad = net::Validate(m); !bad.empty()) return bad;
  // Payloads fed in by tests have no channel.
  if (s.peer && Receivers::Table()[m.index()].channel != channel) return "message on the wrong channel";
  return {};
}

void RoomServer::Handle(Session& s, net::Message& m) {
  // What a refused client sent along with its hello: dropping it now would cut the refusal off.
  if (s.refused) return log_->debug("session {}: message after a refused hello ignored", s.id);
  if (!s.welcomed && !std::holds_alternative<net::Hello>(m) && !std::holds_alternative<net::Probe>(m))
    return Drop(s, "message before hello");
  const Receivers::Entry& e = Receivers::Table()[m.index()];
  if (!e.run) return Drop(s, "server message kind sent by a client");
  if (e.needsRoom && !s.room) return log_->debug("session {}: {} outside a room ignored", s.id, e.what);
  e.run(*this, s, m);
}

}  // namespace bv::server
