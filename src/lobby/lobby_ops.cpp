#include "lobby/lobby_ops.h"

#include "lobby/lobby_rules.h"
#include "platform/net/client.h"

namespace bv::lobby {
namespace {
struct AppVersionStatics {
  std::string version = BV_VERSION;
};
}  // namespace

std::string ApplicationVersion(Engine& engine) { return engine.Statics<AppVersionStatics>().version; }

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

bool EnterLevelRoom(NetworkClient& net, std::string_view level, std::string_view typed) {
  RoomOptions options{.maxPlayers = kMaxPlayers};
  if (!typed.empty()) return net.CreateRoom(RoomNameFor(level, typed), options);
  return net.JoinOrCreateRoom(std::string(level), options);
}

bool JoinOrCreateLevelRoom(NetworkClient& net, std::string_view level, std::string_view typed) {
  return net.JoinOrCreateRoom(RoomNameFor(level, typed), RoomOptions{.maxPlayers = kMaxPlayers});
}

bool PlayOffline(NetworkClient& net, std::string_view level) {
  net.Disconnect();
  net.SetOfflineMode(true);
  return net.JoinOrCreateRoom(std::string(level), RoomOptions{.maxPlayers = kMaxPlayers});
}

}  // namespace bv::lobby
