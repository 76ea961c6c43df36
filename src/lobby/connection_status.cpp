/*
 * ShowStatus turns the network client's state name into a status line every frame. GameConnect
 * opens the server-full panel when the network reports too many users, and requests the online
 * page through GetData, either from apasih or one second after joining a lobby.
 */
#include "lobby/connection_status.h"

#include "lobby/lobby_rules.h"
#include "lobby/online_page.h"
#include "platform/ui/controls.h"

namespace bv {

void ShowStatus::Describe(Fields<ShowStatus>& f) {
  f.Field("status", &ShowStatus::status)
      .Field("rtrbtn", &ShowStatus::rtrbtn)
      .Field("txtfield", &ShowStatus::txtfield)
      .Field("inptfield", &ShowStatus::inptfield);
}

void ShowStatus::Update() {
  // Both visibility rules below take this text, not the state, so rewording StatusText can change
  // which controls show.
  std::string line = lobby::StatusText(NetworkClient::Of(engine()).stateName());
  if (status) status->text = line;
  if (txtfield) txtfield->SetActive(lobby::StatusShowsEntry(line));
  if (rtrbtn) rtrbtn->SetActive(lobby::StatusShowsRetry(line));
}

void GameConnect::Describe(Fields<GameConnect>& f) {
  f.Field("panelccu", &GameConnect::panelccu)
      .Field("countPlayersOnline", &GameConnect::countPlayersOnline)
      .Method("closeCCU", &GameConnect::closeCCU)
      .Method("apasih", &GameConnect::apasih)
      .NamedRoutine("bunyikan", &GameConnect::bunyikan)
      .NamedRoutine("GetData", &GameConnect::GetData);
}

void GameConnect::closeCCU() {
  if (panelccu) panelccu->SetActive(false);
}

void GameConnect::apasih() { StartRoutine("GetData"); }

void GameConnect::OnMaxUsersReached() {
  if (panelccu) panelccu->SetActive(true);
}

void GameConnect::OnJoinedLobby() {
  StartRoutine("bunyikan");
  engine().log().Write(LogLevel::Info, "joinloby");
}

Routine GameConnect::bunyikan() {
  co_await WaitForSeconds{1};
  // The digit may stand anywhere in the text: "10" and "21" pass as well as "1".
  if (countPlayersOnline.find('1') != std::string::npos) StartRoutine("GetData");
}

Routine GameConnect::GetData() { co_await GetOnlinePage(*this); }

}  // namespace bv
