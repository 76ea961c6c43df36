// The fighter's state stream, its name and level labels, the power-up and the chat bubble.
#include <algorithm>
#include <cctype>

#include "player/player_controller.h"

namespace bv {

namespace {
const Color kBlack{0, 0, 0, 1};
const Color kGrey{0.5f, 0.5f, 0.5f, 1};

// A missing transform is written as unit scale, so the stream keeps the same number of values
// whether or not the label exists.
Vec3 ScaleOf(const Ref<Transform>& t) { return t ? t->localScale() : Vec3{1, 1, 1}; }
}  // namespace

// The stream carries no field names, so order and types must match ReadStream exactly: player,
// health, bullets, then the scales of name, health bar and magazine. Change both together.
void PlayerController::WriteStream(StreamWriter& w) const {
  w.Send(m_Player);
  w.Send(CurrentHealth);
  w.Send(CurrentBullets);
  w.Send(ScaleOf(PlayerNameRect));
  w.Send(ScaleOf(PlayerHealthBarRect));
  w.Send(ScaleOf(AmmoMagazineRect));
}

void PlayerController::ReadStream(StreamReader& r) {
  // Remembered before the overwrite, so that a changed count can be told from a repeated one.
  const int32_t before = CurrentBullets;
  m_Player = r.Receive<PlayerRef>();
  CurrentHealth = r.Receive<int32_t>();
  CurrentBullets = r.Receive<int32_t>();
  for (const Ref<Transform>* t : {&PlayerNameRect, &PlayerHealthBarRect, &AmmoMagazineRect}) {
    // Received even when the transform is missing; skipping the read would shift every later
    // value.
    Vec3 s = r.Receive<Vec3>();
    if (*t) (*t)->SetLocalScale(s);
  }
  // Sent only on a change, or each incoming state would send another buffered call.
  if (CurrentBullets != before) Send("UpdateMagazine", RpcTarget::AllBuffered);
}

void PlayerController::SetupPlayerName(const std::string& name) {
  if (PlayerName) PlayerName->text = name;
}

void PlayerController::ApaSihWoy(int32_t level) {
  if (playerLeveltxt) playerLeveltxt->text = std::to_string(level);
}

void PlayerController::Keluarincahaya() { SetTrigger("Powero"); }

void PlayerController::SetBubbleText(const std::string& text, Color color) {
  if (!inilah) return;
  inilah->text = text;
  inilah->color = color;
}

void PlayerController::iniapa(const std::string& s) { SetBubbleText(s, kBlack); }

void PlayerController::inistringcyan(const std::string& s) { SetBubbleText(s, kGrey); }

void PlayerController::inisendbool(bool show) {
  if (showbubblechat) showbubblechat->SetActive(show);
}

// Ignores the typed text: others learn only that typing goes on. The message is read back from the
// bubble, with the literal as the fallback when there is no bubble label.
void PlayerController::acceptstringcoba(const std::string&) {
  SetBubbleText("Typing...", kGrey);
  showed = true;
  inistring = inilah ? inilah->text : "Typing...";
  Send("inistringcyan", RpcTarget::All, {inistring});
  showed = true;
  Send("inisendbool", RpcTarget::All, {true});
}

void PlayerController::acceptstringnya(const std::string& typed) {
  std::string lower = typed;
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 127 become where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  SetBubbleText(lower, kBlack);
  showed = true;
  inistring = inilah ? inilah->text : lower;
  Send("iniapa", RpcTarget::All, {inistring});
  showed = true;
  Send("inisendbool", RpcTarget::All, {true});
  // The next line starts empty; clearing it is no typing, so "Typing..." does not come back.
  if (mainInputField) mainInputField->SetTextWithoutNotify("");
}

// Hides the bubble for everybody but leaves its text; the next acceptstringcoba or acceptstringnya
// sets new text and shows it again.
void PlayerController::heavypros() {
  hasexd = true;
  showed = false;
  Send("inisendbool", RpcTarget::All, {false});
}

void PlayerController::InputComplete() {
  if (!mainInputField) return;
  mainInputField->ActivateInputField();
  mainInputField->SetText("");
}

}  // namespace bv
