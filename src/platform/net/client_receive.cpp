// What the server sends, one handler per message kind. Messages wait in the inbox while a scene
// loads, so that they reach the objects of the new scene.
#include <array>

#include "platform/net/client.h"

namespace bv {

// Turns each decoded server message into one call on a NetworkClient handler. A table indexed by
// the message's variant position holds small functions that unpack the concrete type and call the
// matching member. Deliver takes messages from the inbox in arrival order and gives each to
// Handle, which looks up the table. A handler that starts a scene load sets holding_, which stops
// the loop and leaves the rest queued for a later Deliver.
struct NetworkClient::Receivers {
  using Fn = void (*)(NetworkClient&, net::Message&);
  static constexpr size_t kKinds = std::variant_size_v<net::Message>;

  template <class M, void (NetworkClient::*F)(M&)>
  static void Run(NetworkClient& c, net::Message& m) {
    (c.*F)(std::get<M>(m));
  }
  // KindOf must equal the type's position in the variant, because Handle looks the entry up by
  // m.index().
  template <class M, void (NetworkClient::*F)(M&)>
  static constexpr std::pair<size_t, Fn> On() {
    return {net::Writer::KindOf<M>(), &Run<M, F>};
  }
  static void Ignore(NetworkClient&, net::Message&) {}

  // Kinds missing here are the ones clients send; the server never should.
  static const std::array<Fn, kKinds>& Table() {
    static const std::array<Fn, kKinds> table = [] {
      // Value-initialised, so a kind without an entry stays null and Handle logs it instead of
      // calling it.
      std::array<Fn, kKinds> t{};
      for (auto [kind, fn] : {
               On<net::Welcome, &NetworkClient::OnWelcome>(),
               On<net::Refused, &NetworkClient::OnRefused>(),
               On<net::MoveTo, &NetworkClient::OnMoveTo>(),
               On<net::LobbyJoined, &NetworkClient::OnLobbyJoined>(),
               On<net::RoomList, &NetworkClient::OnRoomList>(),
               On<net::LobbyStats, &NetworkClient::OnLobbyStats>(),
               On<net::RoomJoined, &NetworkClient::OnRoomJoined>(),
               On<net::OpFailed, &NetworkClient::OnOpFailed>(),
               On<net::RoomLeft, &NetworkClient::OnRoomLeft>(),
               On<net::PlayerEntered, &NetworkClient::OnPlayerEntered>(),
               On<net::PlayerLeft, &NetworkClient::OnPlayerLeft>(),
               On<net::MasterSwitched, &NetworkClient::OnMasterSwitched>(),
               On<net::NickChanged, &NetworkClient::OnNickChanged>(),
               On<net::PropsChanged, &NetworkClient::OnPropsChanged>(),
               On<net::Spawned, &NetworkClient::OnSpawned>(),
               On<net::Despawned, &NetworkClient::OnDespawned>(),
               On<net::PlayerDespawned, &NetworkClient::OnPlayerDespawned>(),
               On<net::DefineName, &NetworkClient::OnDefineName>(),
               On<net::Called, &NetworkClient::OnCalled>(),
               On<net::Streamed, &NetworkClient::OnStreamed>(),
               On<net::SceneChanged, &NetworkClient::OnSceneChanged>(),
               std::pair<size_t, Fn>{net::Writer::KindOf<net::Stats>(), &Ignore},  // only tools ask for it
               std::pair<size_t, Fn>{net::Writer::KindOf<net::ProbeReply>(),
                                     &Ignore},  // server lists' own links
           })
        t[kind] = fn;
      return t;
    }();
    return table;
  }
};

void NetworkClient::Handle(net::Message& m) {
  if (Receivers::Fn fn = Receivers::Table()[m.index()])
    fn(*this, m);
  else
    engine_.log().Write(LogLevel::Warning, "network: unexpected message from the server ignored");
}

void NetworkClient::HandlePayloadForTest(const void* data, size_t size) {
  std::vector<net::Message> msgs;
  // One message that fails to decode or validate drops the whole payload before the inbox is
  // touched.
  if (!net::Decode(data, size, msgs, nullptr)) return;
  for (auto& m : msgs)
    if (!net::Validate(m).empty()) return;
  for (auto& m : msgs) inbox_.push_back(std::move(m));
  Deliver();
}

void NetworkClient::Deliver() {
  // holding_ is tested again before each message because the handler just run may have started a
  // scene load.
  while (!inbox_.empty() && !holding_) {
    // Moved out and popped before handling, so a handler that changes the inbox cannot disturb the
    // message it is working on.
    net::Message m = std::move(inbox_.front());
    inbox_.pop_front();
    Handle(m);
  }
}

}  // namespace bv
