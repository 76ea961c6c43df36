/*
 * Wraps the multiplayer client in free functions that share one piece of state, the version string
 * held per engine. WakeLobbyScreen sets the path: client settings, then the chosen server, then a
 * connection if one is due, then the lobby. The room functions hand back the client's own answer,
 * and each asks for the same player cap.
 */
#include "lobby/lobby_ops.h"

#include "lobby/lobby_rules.h"
#include "lobby/server_setting.h"
#include "platform/net/client.h"
#include "platform/ui/controls.h"
#include "progress/pref_keys.h"

namespace bv::lobby {
namespace {
struct AppVersionStatics {
  std::string version = BV_VERSION;
};
}  // namespace

std::string ApplicationVersion(Engine& engine) { return engine.Statics<AppVersionStatics>().version; }

// Counts from the next Connect, which reads the string at that moment; a connection already up is
// left as it is.
void SetApplicationVersion(Engine& engine, std::string version) {
  engine.Statics<AppVersionStatics>().version = std::move(version);
}

void ApplyClientSettings(NetworkClient& net) {
  net.SetSendRate(kSendRate);
  net.SetSerializationRate(kStreamSendRate);
  net.SetAutomaticallySyncScene(true);
  net.settings().reconnect = true;
}

bool Connect(Engine& engine) {
  return NetworkClient::Of(engine).ConnectUsingSettings(ApplicationVersion(engine));
}

std::string WakeLobbyScreen(Engine& engine, InputField* nameField, ScreenWake how) {
  NetworkClient& n = NetworkClient::Of(engine);
  ApplyClientSettings(n);
  // Must precede Connect, which takes the server from the client's settings.
  if (how.chosenServer) ApplyChosenServer(engine);
  // Only a client that never tried connects (or, when asked, one that is down); one that is
  // connected stays so.
  if (n.state() == ClientState::PeerCreated ||
      (how.againWhenDisconnected && n.state() == ClientState::Disconnected))
    Connect(engine);
  if (n.connected() && !n.offlineMode() && !n.inRoom() && !n.insideLobby()) n.JoinLobby();
  std::string name = engine.prefs().GetString(kPrefPlayerName);
  if (nameField) {
    nameField->initialText = name;  // the field may wake after this screen
    nameField->SetText(name);
  }
  return name;
}

bool EnterLevelRoom(NetworkClient& net, std::string_view level, std::string_view typed) {
  RoomOptions options{.maxPlayers = kMaxPlayers};
  // A typed name only ever creates: "Level3" with "fun" asks for a new "Level3 fun". With nothing
  // typed, "Level3" is joined if it exists.
  if (!typed.empty()) return net.CreateRoom(RoomNameFor(level, typed), options);
  return net.JoinOrCreateRoom(std::string(level), options);
}

bool JoinOrCreateLevelRoom(NetworkClient& net, std::string_view level, std::string_view typed) {
  return net.JoinOrCreateRoom(RoomNameFor(level, typed), RoomOptions{.maxPlayers = kMaxPlayers});
}

bool PlayOffline(NetworkClient& net, std::string_view level) {
  // The order matters: the connection goes first, and offline mode is on before the room is asked
  // for, so the room is not sought on a server.
  net.Disconnect();
  net.SetOfflineMode(true);
  return net.JoinOrCreateRoom(std::string(level), RoomOptions{.maxPlayers = kMaxPlayers});
}

}  // namespace bv::lobby
