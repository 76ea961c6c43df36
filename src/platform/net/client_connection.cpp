// The client's link to the server: connecting (with the built-in server as the fallback), the
// welcome or refusal, losing the link, and what goes out on it.
#include "platform/net/client.h"
#include "platform/net/client_events.h"

namespace bv {

// Success means only that the attempt has begun; the outcome arrives later as a link event in
// Service. On failure the error is logged, and the caller sets the state and tells the game.
bool NetworkClient::StartLink(uint32_t timeoutMs) {
  std::string err;
  if (!link_.Connect(address_, {.timeoutMs = timeoutMs, .maxPacketBytes = 1u << 20}, &err)) {
    engine_.log().Write(LogLevel::Error, "network: " + err);
    return false;
  }
  return true;
}

// Drops whatever is still unsent, so a caller that wants it delivered must flush first. It leaves
// state_ and the room alone; callers settle those themselves.
void NetworkClient::CloseLink() {
  link_.Close();
  linkUp_ = welcomed_ = false;
  reliable_.Clear();
  stream_.Clear();
  outNames_.Clear();
}

bool NetworkClient::ConnectUsingSettings(std::string gameVersion) {
  if (link_.open()) {
    engine_.log().Write(LogLevel::Warning, "network: already connected or connecting");
    return false;
  }
  if (gameVersion.empty() || gameVersion.size() > net::Limits::kGameVersion) {
    engine_.log().Write(LogLevel::Error, "network: bad game version '" + gameVersion + "'");
    return false;
  }
  if (offline_) {
    ClearRoom(false);
    offline_ = false;
  }
  gameVersion_ = std::move(gameVersion);
  CancelReconnect();
  // A connection the game asks for starts the count of retries over; BeginConnecting leaves the
  // count as it is.
  attempt_ = 0;
  return BeginConnecting();
}

bool NetworkClient::BeginConnecting() {
  userDisconnect_ = false;
  inLobby_ = false;
  address_ = settings_.server;
  probing_ = false;
  if (address_.empty()) {
    address_ = "127.0.0.1:" + std::to_string(net::kDefaultPort);
    // Probing makes sense only when a built-in server can be started and none runs yet. It uses
    // the shorter probeTimeoutMs, 800 ms by default against 3000, so the fallback comes quickly.
    probing_ = embeddedFactory_ && !embedded_;
  }
  home_ = address_;
  if (!StartLink(probing_ ? settings_.probeTimeoutMs : settings_.connectTimeoutMs)) {
    state_ = ClientState::Disconnected;
    ScheduleReconnect(DisconnectCause::ServerUnreachable);
    // Deferred to BeginFrame, so the game's handlers don't run inside its own call to connect.
    Later([this] {
      Emit([](NetBehaviour& b) { b.OnConnectionFailed(DisconnectCause::ServerUnreachable); });
      Emit([](NetBehaviour& b) { b.OnDisconnected(DisconnectCause::ServerUnreachable); });
    });
    return false;
  }
  state_ = ClientState::ConnectingToMaster;
  return true;
}

// Ends in one of three ways: offline mode and a link that is not up yet finish here, while an
// established link says goodbye first and finishes in OnLinkDown.
void NetworkClient::Disconnect() {
  CancelReconnect();
  rejoin_ = {};
  if (offline_) {
    ClearRoom(true);
    offline_ = false;
    state_ = ClientState::Disconnected;
    Later([this] { Emit([](NetBehaviour& b) { b.OnDisconnected(DisconnectCause::DisconnectByClient); }); });
    return;
  }
  if (!link_.open()) return;
  userDisconnect_ = true;
  // Closing here brings no later call to OnLinkDown, so the state and the event are settled on the
  // spot.
  if (!linkUp_) {
    CloseLink();
    state_ = ClientState::Disconnected;
    Later([this] { Emit([](NetBehaviour& b) { b.OnDisconnected(DisconnectCause::DisconnectByClient); }); });
    return;
  }
  // Held calls must enter the writer before the flush, and the flush must come before the goodbye,
  // or the last messages would be lost when the link closes.
  ReleaseHeld();
  Flush();
  link_.DisconnectLater();
  state_ = ClientState::Disconnecting;
}

void NetworkClient::SetOfflineMode(bool on) {
  if (on == offline_) return;
  if (on) {
    CancelReconnect();
    rejoin_ = {};
    if (link_.open()) {
      // Read before CloseLink resets it: only a link that was up is reported as disconnected.
      bool wasUp = linkUp_;
      ClearRoom(true);
      CloseLink();
      if (wasUp)
        Later(
            [this] { Emit([](NetBehaviour& b) { b.OnDisconnected(DisconnectCause::DisconnectByClient); }); });
    }
    offline_ = true;
    inLobby_ = false;
    state_ = ClientState::ConnectedToMaster;
    Later([this] { Emit([](NetBehaviour& b) { b.OnConnectedToMaster(); }); });
  } else {
    ClearRoom(true);
    offline_ = false;
    state_ = ClientState::Disconnected;
  }
}

// Tries the cheaper explanations first: a planned move to another host, then a failed probe that
// the built-in server can answer. Only when neither yields a new link is the loss final, with the
// room cleared, a retry considered and the game told.
void NetworkClient::OnLinkDown() {
  if (movePending_ && !userDisconnect_) {
    movePending_ = false;
    CloseLink();
    if (StartLink(settings_.connectTimeoutMs)) return;  // the entry goes out once welcomed there
    handover_.reset();
  }
  movePending_ = false;
  handover_.reset();
  // Saved now, because CloseLink clears linkUp_ and the choices below depend on whether the link
  // was ever up.
  bool wasUp = linkUp_;
  uint32_t reason = lastDisconnectData_;
  CloseLink();
  if (!wasUp && probing_) {
    probing_ = false;
    std::string err;
    if (embeddedFactory_) embedded_ = embeddedFactory_(net::kDefaultPort, &err);
    if (embedded_)
      engine_.log().Write(LogLevel::Info, "network: no server answered on " + address_ +
                                              "; started the built-in server inside the game");
    else
      engine_.log().Write(LogLevel::Warning, "network: no server on " + address_ +
                                                 " and the built-in one did not start (" + err +
                                                 "); trying again");
    // Tried even when the built-in server did not start. probing_ is already false, so a second
    // failure goes on to the final path instead of looping here.
    if (StartLink(settings_.connectTimeoutMs)) {
      state_ = ClientState::ConnectingToMaster;
      return;
    }
  }
  probing_ = false;
  // The order sets the priority: a refused client had an established link and may also carry a
  // disconnect reason, yet it reports the refusal. Without a refusal, an established link that
  // ends with reason 0 stays ConnectionLost.
  DisconnectCause cause = DisconnectCause::ConnectionLost;
  if (userDisconnect_)
    cause = DisconnectCause::DisconnectByClient;
  else if (refused_ != DisconnectCause::None)
    cause = refused_;
  else if (!wasUp)
    cause = DisconnectCause::ServerUnreachable;
  else if (reason != 0)
    cause = DisconnectCause::DisconnectByServer;
  refused_ = DisconnectCause::None;
  // Noted before ClearRoom, while the room's name is still there. A player who was already leaving
  // is not put back.
  if (room_ && cause != DisconnectCause::DisconnectByClient && state_ != ClientState::Leaving)
    rejoin_ = {room_->name, engine_.time().unscaledTime};
  ClearRoom(true);
  inLobby_ = false;
  rejoining_ = false;
  // What the lost server said about its lobby is no longer true.
  roomList_.clear();
  playersOnline_ = roomCount_ = 0;
  // State and retry are settled before the events go out, so a handler that connects again at once
  // is not overwritten by this method.
  state_ = ClientState::Disconnected;
  ScheduleReconnect(cause);
  if (cause != DisconnectCause::DisconnectByClient) {
    engine_.log().Write(LogLevel::Warning, std::string("network: connection failed (") +
                                               DisconnectCauseName(cause) + ", server " + address_ + ")");
    // These two causes skip OnConnectionFailed but still reach OnDisconnected below; for a full
    // server OnRefused has already emitted OnMaxUsersReached.
    if (cause != DisconnectCause::MaxUsersReached && cause != DisconnectCause::VersionMismatch)
      Emit([cause](NetBehaviour& b) { b.OnConnectionFailed(cause); });
  }
  Emit([cause](NetBehaviour& b) { b.OnDisconnected(cause); });
}

void NetworkClient::Service() {
  bool down = false;
  // One socket read per frame; the acknowledgements then leave with this frame's flush.
  link_.Service(0, [this, &down](net::LinkEvent& e) {
    switch (e.kind) {
      case net::LinkEvent::Kind::Connected:
        linkUp_ = true;
        // The connect or probe timeout has done its work; from here on the longer limit for an
        // established link applies.
        link_.SetTimeout(settings_.dropTimeoutMs);
        state_ = ClientState::Authenticating;
        Queue(net::Hello{net::kProtocolVersion, gameVersion_, nick_});
        Flush();
        break;
      case net::LinkEvent::Kind::Received:
        if (!e.error.empty()) {
          engine_.log().Write(LogLevel::Warning,
                              "network: dropped a malformed datagram from the server: " + e.error);
          break;
        }
        // Only stored here; handling waits for Deliver, so messages keep their order while a scene
        // loads.
        for (auto& m : e.messages) inbox_.push_back(std::move(m));
        break;
      case net::LinkEvent::Kind::Disconnected:
        lastDisconnectData_ = e.disconnectData;
        down = true;
        break;
    }
  });
  // Handled after the link's own callback has returned, since OnLinkDown closes the link and may
  // open it again. Deliver goes first because a refusal or a hand-over received just before the
  // goodbye decides what OnLinkDown does.
  if (down) {
    Deliver();
    OnLinkDown();
  }
}

void NetworkClient::OnWelcome(net::Welcome&) {
  welcomed_ = everWelcomed_ = true;
  // A hand-over is the middle of a room entry, so the client goes straight back to Joining and the
  // game gets no OnConnectedToMaster.
  if (handover_) {
    engine_.log().Write(LogLevel::Info, "network: handed over to " + address_);
    attempt_ = 0;
    Queue(*handover_);
    handover_.reset();
    state_ = ClientState::Joining;
    return;
  }
  state_ = ClientState::ConnectedToMaster;
  engine_.log().Write(LogLevel::Info, "network: connected to " + address_);
  attempt_ = 0;
  RejoinAfterWelcome();
  Emit([](NetBehaviour& b) { b.OnConnectedToMaster(); });
}

// Only records the cause; OnLinkDown reports it once the link has ended. Codes other than the two
// for a full server count as a version mismatch.
void NetworkClient::OnRefused(net::Refused& m) {
  auto code = static_cast<net::ErrorCode>(m.code);
  // A server whose room hosts are all full refuses like one at its limit of users.
  bool full = code == net::ErrorCode::MaxUsers || code == net::ErrorCode::ServerFull;
  refused_ = full ? DisconnectCause::MaxUsersReached : DisconnectCause::VersionMismatch;
  engine_.log().Write(LogLevel::Warning, "network: the server refused this client: " + m.text);
  if (full) Emit([](NetBehaviour& b) { b.OnMaxUsersReached(); });
}

// The room lives on another host of the server: this link ends (the server says goodbye), then
// the client connects there and enters the room again.
void NetworkClient::OnMoveTo(net::MoveTo& m) {
  constexpr int kMaxHandovers = 3;
  // The counter comes last in the test, so a message arriving outside a pending room entry does
  // not use up a hand-over. The fourth in one entry is ignored.
  if (state_ != ClientState::Joining || room_ || ++handovers_ > kMaxHandovers) {
    engine_.log().Write(LogLevel::Warning, "network: unexpected hand-over to another room host ignored");
    return;
  }
  std::string host = m.host;
  // An empty host means the same machine on another port: "game:7000" with port 7001 becomes
  // "game:7001". Without a colon the whole address is kept.
  if (host.empty()) host = address_.substr(0, address_.rfind(':'));
  address_ = host + ":" + std::to_string(m.port);
  handover_ = net::EnterRoom{m.room, m.maxPlayers, m.mode};
  movePending_ = true;
}

// A room left on the host it was handed over to: the lobby is on the host first reached, so the
// client goes back there (and is connected to it again, as after connecting).
void NetworkClient::ReturnHome() {
  engine_.log().Write(LogLevel::Info, "network: left the room on " + address_ + "; back to " + home_);
  address_ = home_;
  // With no entry stored, the next welcome takes the ordinary path and emits OnConnectedToMaster.
  handover_.reset();
  // Makes OnLinkDown open a link to address_, now the home server, instead of reporting a loss.
  movePending_ = true;
  ReleaseHeld();
  Flush();
  link_.DisconnectLater();
  state_ = ClientState::ConnectingToMaster;
}

// ---- sending ----

void NetworkClient::ReleaseHeld() {
  if (!repeats_.holding()) return;
  for (auto& c : repeats_.Release()) {
    net::Writer one;
    one.Add(c);
    // Not Queue, which itself begins by calling this method.
    QueueEncoded(one);
  }
}

void NetworkClient::QueueEncoded(const net::Writer& one) {
  if (one.size() > net::Limits::kClientDatagram / 2) {
    engine_.log().Write(LogLevel::Error,
                        "network: message too large (" + std::to_string(one.size()) + " bytes), not sent");
    return;
  }
  // Sends what is waiting when the new message would not fit, so messages are never split and keep
  // their order.
  if (reliable_.size() + one.size() > net::Limits::kClientDatagram) Flush();
  reliable_.Append(one);
}

void NetworkClient::QueueStream(const net::Stream& m) {
  net::Writer one;
  one.Add(m);
  // Flush sends both writers, so a full stream buffer also sends waiting reliable messages ahead
  // of the send rate.
  if (stream_.size() + one.size() > net::Limits::kClientDatagram) Flush();
  stream_.Append(one);
}

void NetworkClient::Flush() {
  // Until the link is up the writers keep their contents.
  if (!link_.open() || !linkUp_) return;
  link_.Send(reliable_, net::kReliableChannel);
  link_.Send(stream_, net::kStreamChannel);
  reliable_.Clear();
  stream_.Clear();
  link_.Flush();
}

}  // namespace bv
