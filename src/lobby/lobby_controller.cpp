#include "lobby/lobby_controller.h"

#include <algorithm>

#include "lobby/lobby_ops.h"
#include "lobby/lobby_rules.h"
#include "lobby/online_page.h"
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
  NetworkClient& n = net();
  lobby::ApplyClientSettings(n);
  currentRoomListCount = 0;
  Screen::SetFullScreen(false);
  // Only a client that never tried connects; one that is connected or was disconnected stays so.
  if (n.state() == ClientState::PeerCreated) lobby::Connect(engine());

  std::string name = engine().prefs().GetString(kPrefPlayerName);
  if (InputField* field = playerNameInputField.get()) {
    field->initialText = name;  // the field may wake after this screen
    field->SetText(name);
  }
  if (auto level = lobby::LevelFromChoice(engine().prefs().GetString(kPrefLevel))) {
    LevelBrapa = *level;
    if (levelnyalah) levelnyalah->text = *level;
  }
}

void LobbyController::Start() {
  anmt = GetComponent<Animator>();
  selesaiTulis();
  ShowOfflineBots();
}

namespace {
constexpr int kMostOfflineBots = 4;
}

void LobbyController::CycleOfflineBots() {
  int n = engine().prefs().GetInt(kPrefOfflineBots, 0);
  n = n >= kMostOfflineBots || n < 0 ? 0 : n + 1;
  engine().prefs().SetInt(kPrefOfflineBots, n);
  ShowOfflineBots();
}

void LobbyController::ShowOfflineBots() {
  if (!offlineBotsLabel) return;
  const int n = std::clamp(engine().prefs().GetInt(kPrefOfflineBots, 0), 0, kMostOfflineBots);
  offlineBotsLabel->text = "Bots: " + std::to_string(n);
}

std::string LobbyController::PlayerNameText() const {
  return playerNameInputField ? playerNameInputField->text() : std::string();
}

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
  engine().prefs().SetString(kPrefPlayerName, net().nickName());
}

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
  lobby::EnterLevelRoom(n, LevelBrapa, roomNameInputField ? roomNameInputField->text() : std::string());
}

void LobbyController::CreateOffline() { lobby::PlayOffline(net(), LevelBrapa); }

void LobbyController::apasih() { StartRoutine("GetData"); }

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
  if (!RoomListHolder) return;
  for (Transform* row : RoomListHolder->children()) engine().Destroy(&row->gameObject());
}

void LobbyController::RebuildRoomList() {
  ClearRoomList();
  if (!RoomListHolder) return;
  float y = 0;
  for (const RoomInfo& room : net().roomList()) {
    GameObject* row = engine().Instantiate("RoomToJoin", {}, 0, RoomListHolder.get());
    if (!row) return;  // logged by the engine
    RoomToJoinController* join = row->GetComponentInChildren<RoomToJoinController>(true);
    if (join) join->roomName = room.name;
    Transform& t = row->transform();
    if (t.childCount() > 1)
      if (Text* name = t.GetChild(1)->gameObject().GetComponent<Text>()) name->text = room.name;
    if (t.childCount() > 0 && t.GetChild(0)->childCount() > 0)
      if (Text* count = t.GetChild(0)->GetChild(0)->gameObject().GetComponent<Text>())
        count->text = lobby::PlayerCountText(room.playerCount, room.maxPlayers);
    if (RectTransform* rt = row->GetComponent<RectTransform>()) {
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
      currentRoomListCount = 0;
      ClearRoomList();
    } else if (static_cast<int>(rooms.size()) != currentRoomListCount) {
      currentRoomListCount = static_cast<int>(rooms.size());
      if (feedbackText) feedbackText->text.clear();
      RebuildRoomList();
    }
  } else {
    if (feedbackText) {
      if (n.connectionState() == ConnectionState::Connecting)
        feedbackText->text = lobby::ConnectingText(n.serverAddress());
      else
        feedbackText->text = lobby::NotConnectedText(n.stateName(), n.serverAddress());
      if (bConnectFailed) feedbackText->text = lobby::kConnectFailedText;
    }
  }
  RefreshOnlineCount();
}

void LobbyController::RefreshOnlineCount() {
  countPlayersOnline = std::to_string(net().playersOnline());
  if (playerTextcount) playerTextcount->text = countPlayersOnline;
  if (buttonnya) buttonnya->SetActive(lobby::OnlineButtonShown(countPlayersOnline));
}

void LobbyController::OnConnectedToMaster() {
  engine().log().Write(
      LogLevel::Info,
      "lobby: connected to the master server; automatic lobby joining is off, joining by hand");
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

void LobbyController::OnCreateRoomFailed(net::ErrorCode, const std::string& message) {
  engine().log().Write(LogLevel::Info, "lobby: creating the room failed (" + message +
                                           "); it may exist already, try another name");
}

void LobbyController::OnJoinRoomFailed(net::ErrorCode, const std::string& message) {
  engine().log().Write(LogLevel::Info, "lobby: joining the room failed (" + message +
                                           "); it may not exist, or be full or closed");
}

void LobbyController::OnDisconnected(DisconnectCause cause) {
  engine().log().Write(LogLevel::Info,
                       std::string("lobby: disconnected (") + DisconnectCauseName(cause) + ")");
}

void LobbyController::OnConnectionFailed(DisconnectCause cause) {
  bConnectFailed = true;
  engine().log().Write(LogLevel::Warning, std::string("lobby: connection failed, status ") +
                                              DisconnectCauseName(cause) + ", server " +
                                              net().serverAddress());
}

void LobbyController::Dump(DumpWriter& out) const {
  NetworkClient& n = NetworkClient::Of(engine());
  out.Set("LevelBrapa", LevelBrapa)
      .Set("currentRoomListCount", currentRoomListCount)
      .Set("countPlayersOnline", countPlayersOnline)
      .Set("bConnectFailed", bConnectFailed)
      .Set("state", std::string(n.stateName()))
      .Set("room", n.currentRoom() ? n.currentRoom()->name : std::string());
}

void RoomToJoinController::Dump(DumpWriter& out) const { out.Set("roomName", roomName); }

void RoomToJoinController::Describe(Fields<RoomToJoinController>& f) {
  f.Field("roomName", &RoomToJoinController::roomName).Method("JoinRoom", &RoomToJoinController::JoinRoom);
}

void RoomToJoinController::JoinRoom() { NetworkClient::Of(engine()).JoinRoom(roomName); }

}  // namespace bv
