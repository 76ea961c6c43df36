/*
 * Runs the client's share of each frame and keeps the engine's one instance reachable. BeginFrame
 * services the link, then runs deferred callbacks and delivers received messages, unless a scene
 * load is holding them back. LateFrame queues repeated calls and state streams, then flushes both
 * writers at the send rate. The rest names enum values and reduces the detailed state to a simple
 * one.
 */
#include "platform/net/client.h"

#include <algorithm>

#include "platform/net/client_events.h"
#include "platform/net/net_transform.h"

namespace bv {
namespace {

// True when a periodic action is due; keeps its phase across frames of uneven length.
bool Due(double& next, double period, double now) {
  // Fires up to a quarter period early: with period 0.05 and next 1.00, a frame at 0.99 is due and
  // next becomes 1.05, not 1.04.
  if (now + 0.25 * period < next) return false;
  // After a stall the backlog is cut: at now 2.00 next becomes 1.975, so one quick extra action
  // follows instead of a burst.
  next = std::max(next + period, now - 0.5 * period);
  return true;
}

// Doesn't own the client: Of hands that to the engine, and the destructor clears the pointer.
struct ClientSlot {
  NetworkClient* client = nullptr;
};

}  // namespace

const char* ClientStateName(ClientState s) {
  switch (s) {
    case ClientState::PeerCreated:
      return "PeerCreated";
    case ClientState::ConnectingToMaster:
      return "ConnectingToMaster";
    case ClientState::Authenticating:
      return "Authenticating";
    case ClientState::ConnectedToMaster:
      return "ConnectedToMaster";
    case ClientState::JoiningLobby:
      return "JoiningLobby";
    case ClientState::JoinedLobby:
      return "JoinedLobby";
    case ClientState::Joining:
      return "Joining";
    case ClientState::Joined:
      return "Joined";
    case ClientState::Leaving:
      return "Leaving";
    case ClientState::Disconnecting:
      return "Disconnecting";
    case ClientState::Disconnected:
      return "Disconnected";
  }
  return "?";
}

const char* ConnectionStateName(ConnectionState s) {
  switch (s) {
    case ConnectionState::Disconnected:
      return "Disconnected";
    case ConnectionState::Connecting:
      return "Connecting";
    case ConnectionState::Connected:
      return "Connected";
    case ConnectionState::Disconnecting:
      return "Disconnecting";
  }
  return "?";
}

const char* DisconnectCauseName(DisconnectCause c) {
  switch (c) {
    case DisconnectCause::None:
      return "None";
    case DisconnectCause::DisconnectByClient:
      return "DisconnectByClient";
    case DisconnectCause::ServerUnreachable:
      return "ServerUnreachable";
    case DisconnectCause::ConnectionLost:
      return "ConnectionLost";
    case DisconnectCause::DisconnectByServer:
      return "DisconnectByServer";
    case DisconnectCause::MaxUsersReached:
      return "MaxUsersReached";
    case DisconnectCause::VersionMismatch:
      return "VersionMismatch";
  }
  return "?";
}

NetworkClient::NetworkClient(Engine& engine) : engine_(engine) {}

NetworkClient::~NetworkClient() {
  CloseLink();
  // The link closes first, as it may lead to this very server.
  embedded_.reset();
  if (engine_.Statics<ClientSlot>().client == this) engine_.Statics<ClientSlot>().client = nullptr;
}

NetworkClient& NetworkClient::Of(Engine& engine) {
  auto& slot = engine.Statics<ClientSlot>();
  if (!slot.client) slot.client = &engine.AddSystem(std::make_unique<NetworkClient>(engine));
  return *slot.client;
}

ViewHost& ViewHost::Of(Engine& engine) { return NetworkClient::Of(engine); }

void InstallNetwork(Engine& engine) {
  engine.registry().Register<NetworkView>();
  engine.registry().Register<NetworkTransform>();
  NetworkClient::Of(engine);
}

ConnectionState NetworkClient::connectionState() const {
  if (offline_) return ConnectionState::Connected;
  switch (state_) {
    case ClientState::PeerCreated:
    case ClientState::Disconnected:
      return ConnectionState::Disconnected;
    case ClientState::ConnectingToMaster:
    case ClientState::Authenticating:
      return ConnectionState::Connecting;
    case ClientState::Disconnecting:
      return ConnectionState::Disconnecting;
    // The lobby and room states; a new ClientState lands here too unless it gets its own case.
    default:
      return ConnectionState::Connected;
  }
}

// ---- frame ----

void NetworkClient::BeginFrame() {
  RunReconnect();
  if (link_.open()) Service();
  if (holding_) return;
  // Moved out before running, because a callback may call Later and grow the list; what it adds
  // waits for a later frame.
  auto local = std::move(later_);
  later_.clear();
  for (auto& f : local) f();
  Deliver();
}

void NetworkClient::LateFrame() {
  double now = engine_.time().unscaledTime;
  if (online())
    for (auto& c : repeats_.EndFrame(now)) {
      net::Writer one;
      one.Add(c);
      // Queue would first release what the filter still holds, so the encoded form is used.
      QueueEncoded(one);
    }
  if (online() && Due(nextStream_, 1.0 / streamRate_, now)) WriteStreams(now);
  // Due is tested last, so its clock advances only when there is something to send.
  if (link_.open() && linkUp_ && (!reliable_.empty() || !stream_.empty()) &&
      Due(nextFlush_, 1.0 / sendRate_, now))
    Flush();
}

uint32_t NetworkClient::roundTripMs() const { return welcomed_ ? link_.roundTripMs() : 0; }

void NetworkClient::OnSceneLoaded() { holding_ = false; }

void NetworkClient::OnObjectDestroyed(GameObject& go) {
  for (auto* v : go.GetComponents<NetworkView>()) UnregisterView(*v);
}

}  // namespace bv
