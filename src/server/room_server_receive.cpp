// What clients send, one handler per message kind. What every message of a kind needs (a welcome,
// a room) is checked here once, before its handler runs.
#include <array>

#include "server/room_server.h"

namespace bv::server {

struct RoomServer::Receivers {
  using Fn = void (*)(RoomServer&, Session&, net::Message&);
  struct Entry {
    Fn run = nullptr;  // null: a server message kind, which no client may send
    const char* what = "";
    bool needsRoom = false;  // ignored (with a debug line) outside a room
  };
  static constexpr size_t kKinds = std::variant_size_v<net::Message>;

  template <class M, void (RoomServer::*F)(Session&, M&)>
  static void Run(RoomServer& server, Session& s, net::Message& m) {
    (server.*F)(s, std::get<M>(m));
  }
  template <class M, void (RoomServer::*F)(Session&, M&)>
  static constexpr std::pair<size_t, Entry> On(const char* what, bool needsRoom) {
    return {net::Writer::KindOf<M>(), Entry{&Run<M, F>, what, needsRoom}};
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
               On<net::Stream, &RoomServer::OnStream>("stream", kRoom),
               On<net::SetScene, &RoomServer::OnSetScene>("scene", kRoom),
               On<net::StatsRequest, &RoomServer::OnStatsRequest>("stats", kAnywhere),
           })
        t[kind] = entry;
      return t;
    }();
    return table;
  }
};

void RoomServer::Handle(Session& s, net::Message& m) {
  if (!s.welcomed && !std::holds_alternative<net::Hello>(m)) return Drop(s, "message before hello");
  const Receivers::Entry& e = Receivers::Table()[m.index()];
  if (!e.run) return Drop(s, "server message kind sent by a client");
  if (e.needsRoom && !s.room) return log_->debug("session {}: {} outside a room ignored", s.id, e.what);
  e.run(*this, s, m);
}

}  // namespace bv::server
