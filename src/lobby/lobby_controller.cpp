/*
 * Runs the lobby screen: the player's name, the level choice, the room list, and the ways into a
 * room. Update polls the network client each frame and redraws the list, the feedback text, the
 * online count and the connection line from what it finds. A request for a room first goes through
 * Asked, which remembers the room, and a refusal comes back through Failed, which either tries
 * another quick match or shows a notice. Once a room is joined, OnJoinedRoom loads the level named
 * by LevelBrapa.
 */
#include "lobby/lobby_controller.h"

#include <algorithm>

#include "lobby/lobby_ops.h"
#include "lobby/lobby_rules.h"
#include "lobby/online_page.h"
#include "lobby/server_setting.h"
#include "platform/anim/animator.h"
#include "platform/core/dump.h"
#include "platform/render/screen.h"
#include "platform/ui/controls.h"
#include "progress/game_control.h"
#include "progress/pref_keys.h"

namespace bv {

void LobbyController::Describe(Fields<LobbyController>& f) {
  f.Field("LevelBrapa", &LobbyController::LevelBrapa)
      .Field("RoomListHolder", &LobbyController::RoomListHolder)
      .Field("playerNameInputField", &LobbyController::playerNameInputField)
      .Field("roomNameInputField", &LobbyController::roomNameInputField)
      .Field("feedbackText", &LobbyController::feedbackText)
      .Field("playerTextcount", &LobbyController::playerTextcount)
      .Field("levelnyalah", &LobbyController::levelnyalah)
      .Field("buttonnya", &LobbyController::buttonnya)
      .Field("panellobbylist", &LobbyController::panellobbylist)
      .Field("gamecontrolpanel", &LobbyController::gamecontrolpanel)
      .Field("rowSpacing", &LobbyController::rowSpacing)
      .Field("offlineBotsLabel", &LobbyController::offlineBotsLabel)
      .Method("CycleOfflineBots", &LobbyController::CycleOfflineBots)
      .Field("connectionText", &LobbyController::connectionText)
      .Field("noticeText", &LobbyController::noticeText)
      .Field("reconnectButton", &LobbyController::reconnectButton)
      .Method("QuickMatch", &LobbyController::QuickMatch)
      .Method("Reconnect", &LobbyController::Reconnect)
      .Method("SetPlayerName", &LobbyController::SetPlayerName)
      .Method("UpdatePlayerName", &LobbyController::UpdatePlayerName)
      .Method("selesaiTulis", &LobbyController::selesaiTulis)
      .Method("CreateGameRoom", &LobbyController::CreateGameRoom)
      .Method("CreateOffline", &LobbyController::CreateOffline)
      .Method("apasih", &LobbyController::apasih)
      .NamedRoutine("bikin", &LobbyController::bikin)
      .NamedRoutine("bunyikan", &LobbyController::bunyikan)
      .NamedRoutine("GetData", &LobbyController::GetData);
}

void LobbyController::Awake() {
  currentRoomListCount = 0;
  // The phone's status bar shows; a desktop window keeps the full-screen mode its player chose.
  Screen::ShowSystemBars(true);
  lobby::WakeLobbyScreen(engine(), playerNameInputField.get(), {.chosenServer = true});
  // If the stored choice yields no level, LevelBrapa and its label keep the values they already
  // have.
  if (auto level = lobby::LevelFromChoice(engine().prefs().GetString(kPrefLevel))) {
    LevelBrapa = *level;
    if (levelnyalah) levelnyalah->text = *level;
  }
}

void LobbyController::Start() {
  anmt = GetComponent<Animator>();
  // The animator has to be fetched first, because selesaiTulis sets its "jalan" flag from the name
  // field.
  selesaiTulis();
  ShowOfflineBots();
}

namespace {
constexpr int kMostOfflineBots = 4;
}

void LobbyController::CycleOfflineBots() {
  int n = engine().prefs().GetInt(kPrefOfflineBots, 0);
  // Steps through 0, 1, 2, 3, 4 and back to 0. A stored value out of range, such as 7 or -1, also
  // goes to 0.
  n = n >= kMostOfflineBots || n < 0 ? 0 : n + 1;
  engine().prefs().SetInt(kPrefOfflineBots, n);
  ShowOfflineBots();
}

void LobbyController::ShowOfflineBots() {
  if (!offlineBotsLabel) return;
  // The clamp affects only the label and leaves the stored value alone: a stored 7 reads "Bots:
  // 4".
  const int n = std::clamp(engine().prefs().GetInt(kPrefOfflineBots, 0), 0, kMostOfflineBots);
  offlineBotsLabel->text = "Bots: " + std::to_string(n);
}

std::string LobbyController::PlayerNameText() const {
  return playerNameInputField ? playerNameInputField->text() : std::string();
}

// The room list and the control panel appear only while the name field holds text. The record's
// telahdiberinama is raised here but not lowered again when the field is emptied.
void LobbyController::selesaiTulis() {
  bool named = !PlayerNameText().empty();
  if (panellobbylist) panellobbylist->SetActive(named);
  if (gamecontrolpanel) gamecontrolpanel->SetActive(named);
  if (named)
    if (GameControl* record = GameControl::control()) record->telahdiberinama = true;
  if (anmt) anmt->SetBool("jalan", !named);
}

void LobbyController::SetPlayerName() {
  std::string name = PlayerNameText();
  if (name.empty()) return;
  net().SetNickName(name);
  // Saves the name as the network client holds it after SetNickName, whereas UpdatePlayerName
  // saves the typed text.
  engine().prefs().SetString(kPrefPlayerName, net().nickName());
}

// Unlike SetPlayerName this accepts an empty field, so emptying it also empties the saved name.
void LobbyController::UpdatePlayerName() {
  std::string name = PlayerNameText();
  engine().prefs().SetString(kPrefPlayerName, name);
  net().SetNickName(name);
}

void LobbyController::CreateGameRoom() {
  NetworkClient& n = net();
  if (n.offlineMode()) {
    // Back online; the player presses again once connected.
    n.SetOfflineMode(false);
    StartRoutine("bikin");
    return;
  }
  std::string typed = roomNameInputField ? roomNameInputField->text() : std::string();
  // Cleared before the request, so that a refusal ends in a notice for this room and does not set
  // off a quick match.
  quick_ = false;
  Asked(lobby::RoomNameFor(LevelBrapa, typed), !typed.empty());
  lobby::EnterLevelRoom(n, LevelBrapa, typed);
}

void LobbyController::CreateOffline() { lobby::PlayOffline(net(), LevelBrapa); }

void LobbyController::QuickMatch() {
  NetworkClient& n = net();
  if (!n.connected() || n.offlineMode() || n.inRoom()) {
    if (noticeText) noticeText->text = "Quick match needs a connection to a server.";
    return;
  }
  // The rooms already refused are forgotten only when a new search begins. A retry from Failed
  // arrives with quick_ still set, so the chooser gets the refused names and the count in Failed
  // keeps growing.
  if (!quick_) quickTried_.clear();
  quick_ = true;
  lobby::QuickMatchChoice choice = lobby::ChooseQuickMatch(n.roomList(), LevelBrapa, quickTried_);
  Asked(choice.room, choice.create);
  engine().log().Write(
      LogLevel::Info,
      "lobby: quick match " + std::string(choice.create ? "opens" : "joins") + " room '" + choice.room + "'");
  if (choice.create)
    n.JoinOrCreateRoom(choice.room, RoomOptions{.maxPlayers = lobby::kMaxPlayers});
  else
    n.JoinRoom(choice.room);
}

void LobbyController::Reconnect() {
  NetworkClient& n = net();
  // A reconnect already under way is told to try now; a fresh Connect is only for a client that is
  // disconnected and not playing offline. In other states the press does nothing.
  if (n.reconnecting())
    n.ReconnectNow();
  else if (n.connectionState() == ConnectionState::Disconnected && !n.offlineMode())
    lobby::Connect(engine());
}

// Only records the choice. RoomToJoinController::JoinRoom sends the request itself right after
// this call.
void LobbyController::JoinListedRoom(const std::string& room) {
  quick_ = false;
  Asked(room, false);
}

// Runs before each request made from this screen to an online room, because Failed builds its
// message from asked_ and creating_. It also wipes the notice left by an earlier attempt.
void LobbyController::Asked(std::string room, bool creating) {
  asked_ = std::move(room);
  creating_ = creating;
  if (noticeText) noticeText->text.clear();
}

void LobbyController::Failed(net::ErrorCode code) {
  if (quick_) {
    // The list was older than the room: try the next fullest, a few times.
    quickTried_.insert(asked_);
    // If four different rooms refuse in turn, the first three refusals each start another search
    // and the fourth falls through to the notice. TooManyRooms ends the search at once.
    if (quickTried_.size() < 4 && code != net::ErrorCode::TooManyRooms) return QuickMatch();
    quick_ = false;
  }
  if (noticeText) noticeText->text = lobby::RoomFailureText(creating_, asked_, code);
}

void LobbyController::apasih() { StartRoutine("GetData"); }

// Started by CreateGameRoom after it leaves offline mode. It only connects; no room is requested
// here.
Routine LobbyController::bikin() {
  co_await WaitForSeconds{0.3f};
  lobby::Connect(engine());
}

Routine LobbyController::bunyikan() {
  co_await WaitForSeconds{1};
  // The count text holds only digits, so this never matches: the page is asked for by apasih.
  if (countPlayersOnline.find("1 Players Online") != std::string::npos) StartRoutine("GetData");
}

Routine LobbyController::GetData() { co_await GetOnlinePage(*this); }

void LobbyController::ClearRoomList() {
  listShown_.clear();
  if (!RoomListHolder) return;
  for (Transform* row : RoomListHolder->children()) engine().Destroy(&row->gameObject());
}

void LobbyController::RebuildRoomList() {
  ClearRoomList();
  // Stored after ClearRoomList, which empties the key; in the other order Update would see a
  // difference every frame and rebuild each time. It is also stored before the early returns, so a
  // missing holder or row template is not retried each frame.
  listShown_ = lobby::RoomListKey(net().roomList());
  if (!RoomListHolder) return;
  float y = 0;
  for (const RoomInfo& room : net().roomList()) {
    GameObject* row = engine().Instantiate("RoomToJoin", {}, 0, RoomListHolder.get());
    if (!row) return;  // logged by the engine
    RoomToJoinController* join = row->GetComponentInChildren<RoomToJoinController>(true);
    if (join) join->roomName = room.name;
    Transform& t = row->transform();
    // Texts are found by position in the row: the name is on the second child, the player count on
    // the first child of the first child. Reordering the "RoomToJoin" template breaks this, while
    // a row with too few children just stays without the text.
    if (t.childCount() > 1)
      if (Text* name = t.GetChild(1)->gameObject().GetComponent<Text>()) name->text = room.name;
    if (t.childCount() > 0 && t.GetChild(0)->childCount() > 0)
      if (Text* count = t.GetChild(0)->GetChild(0)->gameObject().GetComponent<Text>())
        count->text = lobby::PlayerCountText(room.playerCount, room.maxPlayers);
    if (Transform* full = t.Find("Full")) full->gameObject().SetActive(!lobby::RoomHasSpace(room));
    if (RectTransform* rt = row->GetComponent<RectTransform>()) {
      // Rows are stacked downwards. With a height of 40 and a spacing of 10 they sit at 0, -50 and
      // -100.
      rt->anchoredPosition.y = -y;
      y += rt->sizeDelta.y + rowSpacing;
    }
  }
}

void LobbyController::Update() {
  NetworkClient& n = net();
  if (n.connected()) {
    const auto& rooms = n.roomList();
    if (rooms.empty()) {
      if (feedbackText) feedbackText->text = lobby::WaitingText();
      // Zero differs from the size of any non-empty list, so the first room to appear takes the
      // next branch, which removes the waiting text and builds the rows.
      currentRoomListCount = 0;
      ClearRoomList();
    } else if (static_cast<int>(rooms.size()) != currentRoomListCount) {
      currentRoomListCount = static_cast<int>(rooms.size());
      if (feedbackText) feedbackText->text.clear();
      RebuildRoomList();
    } else {
      // Counts change while the number of rooms stays: the rows follow them too.
      if (lobby::RoomListKey(rooms) != listShown_) RebuildRoomList();
    }
  } else {
    // Rows of a lost server's rooms are no longer true.
    if (!listShown_.empty()) {
      // Without this reset, a list of the same length after reconnecting would skip the branch
      // that clears the feedback text, and the not-connected line would stay.
      currentRoomListCount = 0;
      ClearRoomList();
    }
    if (feedbackText) {
      if (n.connectionState() == ConnectionState::Connecting)
        feedbackText->text = lobby::ConnectingText(n.serverAddress());
      else
        feedbackText->text = lobby::NotConnectedText(n.stateName(), n.serverAddress());
      // Written last so that a failed connection wins over both lines chosen above.
      if (bConnectFailed) feedbackText->text = lobby::kConnectFailedText;
    }
  }
  RefreshOnlineCount();
  ShowConnectionLine();
}

void LobbyController::ShowConnectionLine() {
  NetworkClient& n = net();
  // Offline play is not counted as a lost connection, so it does not bring up the reconnect
  // button.
  bool down = n.connectionState() == ConnectionState::Disconnected && !n.offlineMode();
  if (reconnectButton) reconnectButton->SetActive(down);
  if (!connectionText) return;
  lobby::ConnectionView v;
  // While the client has no server address of its own, the line names the configured server.
  v.server = n.serverAddress().empty() ? n.settings().server : n.serverAddress();
  v.offline = n.offlineMode();
  v.connected = n.connected();
  v.connecting = n.connectionState() == ConnectionState::Connecting;
  v.reconnecting = n.reconnecting();
  v.everConnected = n.everConnected();
  v.attempt = n.reconnectAttempt();
  v.secondsUntilRetry = n.secondsUntilReconnect();
  v.roundTripMs = n.roundTripMs();
  connectionText->text = lobby::ConnectionLine(v);
}

void LobbyController::RefreshOnlineCount() {
  // Kept as text because the label, the button rule, bunyikan and Dump all use it in that form.
  countPlayersOnline = std::to_string(net().playersOnline());
  if (playerTextcount) playerTextcount->text = countPlayersOnline;
  if (buttonnya) buttonnya->SetActive(lobby::OnlineButtonShown(countPlayersOnline));
}

void LobbyController::OnConnectedToMaster() {
  engine().log().Write(
      LogLevel::Info,
      "lobby: connected to the master server; automatic lobby joining is off, joining by hand");
  // Joining the lobby by hand is only for a server connection; in offline mode the callback ends
  // here.
  if (!net().offlineMode()) net().JoinLobby();
}

void LobbyController::OnJoinedLobby() { StartRoutine("bunyikan"); }

void LobbyController::OnJoinedRoom() {
  if (!net().LoadLevel(LevelBrapa)) {
    // A level this build does not have: sitting in its room with no level helps nobody.
    engine().log().Write(LogLevel::Warning,
                         "lobby: no scene '" + LevelBrapa + "' in this build; leaving the room");
    net().LeaveRoom(false);
  }
  StartRoutine("bunyikan");
}

void LobbyController::OnCreateRoomFailed(net::ErrorCode code, const std::string& message) {
  engine().log().Write(LogLevel::Info, "lobby: creating the room failed (" + message +
                                           "); it may exist already, try another name");
  Failed(code);
}

void LobbyController::OnJoinRoomFailed(net::ErrorCode code, const std::string& message) {
  engine().log().Write(LogLevel::Info, "lobby: joining the room failed (" + message +
                                           "); it may not exist, or be full or closed");
  Failed(code);
}

void LobbyController::OnLeftRoom() {
  // The room was left before its level loaded (a level missing from this build): back to the list.
  NetworkClient& n = net();
  // Asks for the lobby only when there is a server to ask and the client is not already inside
  // one.
  if (n.connected() && !n.offlineMode() && !n.insideLobby()) n.JoinLobby();
}

void LobbyController::OnDisconnected(DisconnectCause cause) {
  engine().log().Write(LogLevel::Info,
                       std::string("lobby: disconnected (") + DisconnectCauseName(cause) + ")");
}

void LobbyController::OnConnectionFailed(DisconnectCause cause) {
  // Update reads this flag and shows the failure text while the client is not connected.
  bConnectFailed = true;
  engine().log().Write(LogLevel::Warning, std::string("lobby: connection failed, status ") +
                                              DisconnectCauseName(cause) + ", server " +
                                              net().serverAddress());
}

void LobbyController::Dump(DumpWriter& out) const {
  NetworkClient& n = NetworkClient::Of(engine());
  // A missing notice text or no current room is written as an empty string, so the dump has the
  // same keys in every state.
  out.Set("LevelBrapa", LevelBrapa)
      .Set("currentRoomListCount", currentRoomListCount)
      .Set("countPlayersOnline", countPlayersOnline)
      .Set("bConnectFailed", bConnectFailed)
      .Set("state", std::string(n.stateName()))
      .Set("notice", noticeText ? noticeText->text : std::string())
      .Set("room", n.currentRoom() ? n.currentRoom()->name : std::string());
}

void RoomToJoinController::Dump(DumpWriter& out) const { out.Set("roomName", roomName); }

void RoomToJoinController::Describe(Fields<RoomToJoinController>& f) {
  f.Field("roomName", &RoomToJoinController::roomName).Method("JoinRoom", &RoomToJoinController::JoinRoom);
}

void RoomToJoinController::JoinRoom() {
  // The lobby is told before the request goes out, so that a refusal names this room and an
  // earlier quick match does not take over. Without a lobby controller the join is still sent.
  if (LobbyController* lobby = engine().FindObjectOfType<LobbyController>()) lobby->JoinListedRoom(roomName);
  NetworkClient::Of(engine()).JoinRoom(roomName);
}

}  // namespace bv
