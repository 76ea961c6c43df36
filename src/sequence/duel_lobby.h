// The duel lobby: the lobby's connection and name handling for rooms of two. It lists only duel
// rooms ("Duel", "Duel <typed>"), so a duel never meets a level's room, and loads the duel for
// both players once a room is joined.
#pragma once

#include <string>

#include "platform/net/net_behaviour.h"

namespace bv {

class InputField;
class Text;

class DuelLobby : public NetBehaviour {
  BV_BEHAVIOUR(DuelLobby)
 public:
  Ref<Transform> RoomListHolder;
  Ref<InputField> playerNameInputField;
  Ref<InputField> roomNameInputField;
  Ref<Text> feedbackText;
  float rowSpacing = 8;
  std::string duelScene = "Duel";
  std::string backScene = "Levels";

  static void Describe(Fields<DuelLobby>& f);

  void Awake() override;
  void Update() override;

  // Controls of the screen.
  void SetPlayerName();
  void CreateDuelRoom();
  void BackToLevels();

  void OnConnectedToMaster() override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(net::ErrorCode code, const std::string& message) override;
  void OnCreateRoomFailed(net::ErrorCode code, const std::string& message) override;
  void OnConnectionFailed(DisconnectCause cause) override;
  void Dump(DumpWriter& out) const override;

 private:
  void RebuildRoomList();
  std::string shownRooms_;  // names and counts of the rows on screen
  std::string problem_;     // the last refusal, shown until the next try
  int rows_ = 0;
};

}  // namespace bv
