#include "lobby/lobby_ops.h"

#include "lobby/lobby_rules.h"
#include "lobby/online_page.h"
#include "platform/net/client.h"

namespace bv::lobby {

void ApplyClientSettings(NetworkClient& net) {
  net.SetSendRate(kSendRate);
  net.SetSerializationRate(kStreamSendRate);
  net.SetAutomaticallySyncScene(true);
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
