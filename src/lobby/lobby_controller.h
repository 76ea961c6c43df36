// The lobby screen: connects, keeps the player's name, takes the level chosen on the level-select
// screen, lists the open rooms, creates or joins a room of at most five players named after the
// level, offers an offline game, shows the connection status and the players online, and loads
// the level for all players once a room is joined.
#pragma once

#include <set>
#include <string>

#include "platform/net/net_behaviour.h"

namespace bv {

class Animator;
class InputField;
class Text;

class LobbyController : public NetBehaviour {
  BV_BEHAVIOUR(LobbyController)
 public:
  bool bConnectFailed = false;        // never reset
  std::string LevelBrapa = "Level1";  // replaced by the stored choice
  Ref<Transform> RoomListHolder;
  Ref<InputField> playerNameInputField;
  Ref<InputField> roomNameInputField;
  Ref<Text> feedbackText;
  int currentRoomListCount = 0;
  std::string countPlayersOnline;
  Ref<Text> playerTextcount;
  Ref<Text> levelnyalah;
  Ref<GameObject> buttonnya;
  Ref<GameObject> panellobbylist;
  Ref<GameObject> gamecontrolpanel;
  Ref<Text> offlineBotsLabel;  // "Bots: N" on the button that sets how many bots offline play has
  Ref<Animator> anmt;
  float rowSpacing = 8;  // canvas units between room-list rows
  // Our own lines beside the status texts: the connection as a player reads it, and why the last
  // create or join failed; a reconnect control shown while not connected.
  Ref<Text> connectionText;
  Ref<Text> noticeText;
  Ref<GameObject> reconnectButton;

  static void Describe(Fields<LobbyController>& f);

  void Awake() override;
  void Start() override;
  void Update() override;

  // Controls of the screen.
  void SetPlayerName();
  void UpdatePlayerName();
  void selesaiTulis();
  void CreateGameRoom();
  void CreateOffline();
  // One more bot for offline play, 0 after the most (stored).
  void CycleOfflineBots();
  void QuickMatch();
  void Reconnect();
  // A room-list row was pressed.
  void JoinListedRoom(const std::string& room);
  void apasih();
  void RefreshOnlineCount();

  Routine bikin();
  Routine bunyikan();
  Routine GetData();

  void OnConnectedToMaster() override;
  void OnJoinedLobby() override;
  void OnJoinedRoom() override;
  void OnCreateRoomFailed(net::ErrorCode code, const std::string& message) override;
  void OnJoinRoomFailed(net::ErrorCode code, const std::string& message) override;
  void OnCreatedRoom() override {}
  void OnLeftRoom() override;
  void OnDisconnected(DisconnectCause cause) override;
  void OnConnectionFailed(DisconnectCause cause) override;
  void OnLobbyStatisticsUpdate() override { RefreshOnlineCount(); }
  void Dump(DumpWriter& out) const override;

 private:
  void ShowOfflineBots();
  void RebuildRoomList();
  void ClearRoomList();
  void ShowConnectionLine();
  void Asked(std::string room, bool creating);
  void Failed(net::ErrorCode code);
  std::string PlayerNameText() const;

  std::string listShown_;  // the room list the rows show, as text
  std::string asked_;      // the room last asked for
  bool creating_ = false, quick_ = false;
  std::set<std::string> quickTried_;
};

// One row of the room list; joins its room when pressed.
class RoomToJoinController : public Behaviour {
  BV_BEHAVIOUR(RoomToJoinController)
 public:
  std::string roomName;

  static void Describe(Fields<RoomToJoinController>& f);

  void JoinRoom();
  void Dump(DumpWriter& out) const override;
};

}  // namespace bv
