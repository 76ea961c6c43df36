// The base of behaviours that hear the multiplayer client's events. Every active, started
// NetBehaviour of the engine gets each event, between frames.
#pragma once

#include <string>
#include <vector>

#include "platform/net/client.h"

namespace bv {

class NetBehaviour : public Behaviour {
 public:
  virtual void OnConnectedToMaster() {}
  virtual void OnJoinedLobby() {}
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
  virtual void OnLobbyStatisticsUpdate() {}
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(net::ErrorCode /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(net::ErrorCode /*code*/, const std::string& /*message*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEnteredRoom(const NetPlayer& /*player*/) {}
  virtual void OnPlayerLeftRoom(const NetPlayer& /*player*/) {}
  virtual void OnMasterClientSwitched(PlayerRef /*newMaster*/) {}
  virtual void OnPlayerPropertiesUpdate(PlayerRef /*player*/, const net::Properties& /*changed*/) {}
  // The connection attempt failed or an established connection was lost (then OnDisconnected).
  virtual void OnConnectionFailed(DisconnectCause /*cause*/) {}
  virtual void OnDisconnected(DisconnectCause /*cause*/) {}
  // The service refused this client: its limit of concurrent users is reached.
  virtual void OnMaxUsersReached() {}

  NetworkClient& net() const { return NetworkClient::Of(engine()); }
  // The view on this object (null when it has none).
  NetworkView* view() const { return GetComponent<NetworkView>(); }
};

}  // namespace bv
