/*
 * Takes the player from the lobby screen into a duel room and loads the duel scene after the join.
 * Network callbacks move the flow forward: connecting leads to JoinLobby, and joining a room leads
 * to LoadLevel. Update polls the client every frame, rebuilds the rows when the duel rooms differ
 * from the snapshot in shownRooms_, and chooses the feedback text. Failed joins and creations
 * reach the screen only through problem_.
 */
#include "sequence/duel_lobby.h"

#include "lobby/lobby_controller.h"
#include "lobby/lobby_ops.h"
#include "lobby/lobby_rules.h"
#include "platform/core/dump.h"
#include "platform/ui/controls.h"
#include "progress/pref_keys.h"
#include "sequence/player_consts.h"
#include "sequence/sequence_rules.h"

namespace bv {

using Assets::Scripts::Constants::PlayerConsts;

void DuelLobby::Describe(Fields<DuelLobby>& f) {
  f.Field("RoomListHolder", &DuelLobby::RoomListHolder)
      .Field("playerNameInputField", &DuelLobby::playerNameInputField)
      .Field("roomNameInputField", &DuelLobby::roomNameInputField)
      .Field("feedbackText", &DuelLobby::feedbackText)
      .Field("rowSpacing", &DuelLobby::rowSpacing)
      .Field("duelScene", &DuelLobby::duelScene)
      .Field("backScene", &DuelLobby::backScene)
      .Method("SetPlayerName", &DuelLobby::SetPlayerName)
      .Method("CreateDuelRoom", &DuelLobby::CreateDuelRoom)
      .Method("BackToLevels", &DuelLobby::BackToLevels);
}

void DuelLobby::Awake() {
  NetworkClient& n = net();
  // DuelSession can switch the client to offline mode for a lone duel, so that mode is ended
  // before the screen sets up its connection.
  if (n.offlineMode()) n.SetOfflineMode(false);
  std::string name = lobby::WakeLobbyScreen(engine(), playerNameInputField.get(),
                                            {.chosenServer = false, .againWhenDisconnected = true});
  if (!name.empty()) n.SetNickName(name);
}

// An empty field changes nothing, so it cannot wipe the nickname or the stored name.
void DuelLobby::SetPlayerName() {
  std::string name = playerNameInputField ? playerNameInputField->text() : std::string();
  if (name.empty()) return;
  net().SetNickName(name);
  // Stores the name the client reports rather than the typed text, so the preference matches the
  // nickname in use.
  engine().prefs().SetString(kPrefPlayerName, net().nickName());
}

void DuelLobby::CreateDuelRoom() {
  NetworkClient& n = net();
  // Presses without a connection or from inside a room are ignored.
  if (!n.connected() || n.inRoom()) return;
  SetPlayerName();
  // Reached with an empty nickname when nothing was typed and none was set before. This fallback
  // is not written to the preferences.
  if (n.nickName().empty()) n.SetNickName("Player");
  // Clears the last refusal, which would otherwise keep hiding the connection texts in Update.
  problem_.clear();
  std::string typed = roomNameInputField ? roomNameInputField->text() : std::string();
  n.JoinOrCreateRoom(sequence::DuelRoomName(typed), {.maxPlayers = PlayerConsts::PLAYER_NUMBER});
}

void DuelLobby::BackToLevels() { engine().LoadScene(backScene); }

void DuelLobby::OnConnectedToMaster() { net().JoinLobby(); }

void DuelLobby::OnJoinedRoom() {
  NetworkClient& n = net();
  // The master opens the duel; with scene synchronisation the second player follows.
  n.LoadLevel(duelScene);
}

// The message goes to the log only; the player reads problem_, which Update shows from its next
// run on.
void DuelLobby::OnJoinRoomFailed(net::ErrorCode, const std::string& message) {
  engine().log().Write(LogLevel::Warning, "duel lobby: cannot join: " + message);
  problem_ = "That duel is full or closed. Try another name.";
}

void DuelLobby::OnCreateRoomFailed(net::ErrorCode, const std::string& message) {
  engine().log().Write(LogLevel::Warning, "duel lobby: cannot create the room: " + message);
  problem_ = "That duel cannot be opened. Try another name.";
}

// Leaves problem_ alone, because Update words the connection state itself.
void DuelLobby::OnConnectionFailed(DisconnectCause cause) {
  engine().log().Write(LogLevel::Warning, std::string("duel lobby: no connection (") +
                                              DisconnectCauseName(cause) + ") to " + net().serverAddress());
}

void DuelLobby::RebuildRoomList() {
  if (!RoomListHolder) return;
  // Removes every child of the holder, so nothing but rows may be kept under it.
  for (Transform* row : RoomListHolder->children()) engine().Destroy(&row->gameObject());
  rows_ = 0;
  float y = 0;
  for (const RoomInfo& room : net().roomList()) {
    if (!sequence::IsDuelRoom(room.name)) continue;
    GameObject* row = engine().Instantiate("RoomToJoin", {}, 0, RoomListHolder.get());
    if (!row) return;
    ++rows_;
    // The row's join controller needs the full room name, the same one that is shown as text.
    if (auto* join = row->GetComponentInChildren<RoomToJoinController>(true)) join->roomName = room.name;
    Transform& t = row->transform();
    if (t.childCount() > 1)
      if (Text* name = t.GetChild(1)->gameObject().GetComponent<Text>()) name->text = room.name;
    // The row resource has a fixed shape: child 1 carries the room name, and the first child of
    // child 0 the player count. A row lacking either is still listed, without that text.
    if (t.childCount() > 0 && t.GetChild(0)->childCount() > 0)
      if (Text* count = t.GetChild(0)->GetChild(0)->gameObject().GetComponent<Text>())
        count->text = lobby::PlayerCountText(room.playerCount, room.maxPlayers);
    if (RectTransform* rt = row->GetComponent<RectTransform>()) {
      // Rows stack downwards from 0. With a height of 60 and a spacing of 8 they sit at 0, -68 and
      // -136.
      rt->anchoredPosition.y = -y;
      y += rt->sizeDelta.y + rowSpacing;
    }
  }
}

void DuelLobby::Update() {
  NetworkClient& n = net();
  std::string rooms;
  // Only duel rooms enter the snapshot, so changes in other rooms cause no rebuild. A room "Duel"
  // with one player adds "Duel\n1\n", and a second player changes the text and so the rows.
  for (const RoomInfo& r : n.roomList())
    if (sequence::IsDuelRoom(r.name)) rooms += r.name + '\n' + std::to_string(r.playerCount) + '\n';
  if (rooms != shownRooms_) {
    shownRooms_ = rooms;
    RebuildRoomList();
  }
  if (!feedbackText) return;
  // The order is the priority: a refusal hides everything else, and being in a room is tested
  // before the plain connected state, whose text invites the player to join.
  if (!problem_.empty())
    feedbackText->text = problem_;
  else if (n.inRoom())
    feedbackText->text = "Opening the duel ...";
  else if (n.connected())
    feedbackText->text = rows_ == 0 ? "No duels open yet: start one and wait for an opponent."
                                    : "Join a duel below, or start one.";
  else if (n.connectionState() == ConnectionState::Connecting)
    feedbackText->text = lobby::ConnectingText(n.serverAddress());
  else
    feedbackText->text = lobby::NotConnectedText(n.stateName(), n.serverAddress());
}

void DuelLobby::Dump(DumpWriter& out) const {
  out.Set("rooms", rows_).Set("feedback", feedbackText ? feedbackText->text : std::string());
}

}  // namespace bv
