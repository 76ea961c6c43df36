// The duel scene's own object: creates this client's token once it is in a room (alone, offline,
// when the scene is opened without one), and takes the player back to the level select.
#pragma once

#include "platform/net/net_behaviour.h"

namespace bv {

class DuelSession : public NetBehaviour {
  BV_BEHAVIOUR(DuelSession)
 public:
  std::string tokenResource = "DuelPlayer";
  std::string backScene = "Levels";

  static void Describe(Fields<DuelSession>& f);

  void Start() override;
  void Update() override;
  void OnJoinedRoom() override;
  void OnLeftRoom() override;
  void OnDisconnected(DisconnectCause cause) override;
  // The back control (and Escape): leave the room, then the level select.
  void LeaveDuel();
  GameObject* token() const { return token_.get(); }
  void Dump(DumpWriter& out) const override;

 private:
  void CreateToken();
  Ref<GameObject> token_;
  bool leaving_ = false;
};

// On the level select: opens the duel lobby.
class DuelEntry : public Behaviour {
  BV_BEHAVIOUR(DuelEntry)
 public:
  std::string lobbyScene = "DuelLobby";
  static void Describe(Fields<DuelEntry>& f) {
    f.Field("lobbyScene", &DuelEntry::lobbyScene).Method("OpenDuelLobby", &DuelEntry::OpenDuelLobby);
  }
  void OpenDuelLobby();
};

}  // namespace bv
