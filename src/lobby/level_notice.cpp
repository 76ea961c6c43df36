/*
 * ceklevelbrapa compares the recorded player level with the required one at Start and shows one of
 * two panels. masihbelum waits for the end of editing in an input field and copies the line in
 * lower case to a text.
 */
#include "lobby/level_notice.h"

#include "lobby/lobby_rules.h"
#include "platform/net/client.h"
#include "platform/ui/controls.h"
#include "progress/game_control.h"

namespace bv {

void ceklevelbrapa::Describe(Fields<ceklevelbrapa>& f) {
  f.Field("isian", &ceklevelbrapa::isian)
      .Field("panelnya", &ceklevelbrapa::panelnya)
      .Field("panelutama", &ceklevelbrapa::panelutama)
      .Method("leaveroom", &ceklevelbrapa::leaveroom);
}

void ceklevelbrapa::Start() {
  GameControl* record = GameControl::control();
  // Without a record the level counts as high enough. With isian 5, level 4 shows panelnya and
  // level 5 shows panelutama.
  bool tooLow = record && record->playerLevel < isian;
  if (panelnya) panelnya->SetActive(tooLow);
  if (panelutama) panelutama->SetActive(!tooLow);
}

void ceklevelbrapa::leaveroom() { NetworkClient::Of(engine()).LeaveRoom(true); }

void masihbelum::Describe(Fields<masihbelum>& f) {
  f.Field("inilah", &masihbelum::inilah).Field("field", &masihbelum::field);
}

void masihbelum::Start() {
  if (!field) field = GetComponent<InputField>();
  if (field) field->onEndEdit.AddListener([this](const std::string& t) { acceptstringnya(t); });
}

void masihbelum::acceptstringnya(const std::string& text) {
  if (inilah) inilah->text = lobby::LowerCase(text);
}

}  // namespace bv
