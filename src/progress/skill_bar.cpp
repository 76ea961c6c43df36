/*
 * Applies the player's record to the skill bar: unlocked skill buttons turn white, one skill page
 * shows at a time, and entries above the player's level stay covered. Stepping with keys, picking
 * a page and leaving the fly layout all meet in ShowPage, which keeps the active page object,
 * page_, the label and the skillPage of InputLayer in step. The flags muncul (selector open) and
 * clicked (fly layout on) decide which controls are visible, and flymode in GameControl carries
 * the fly choice into the next Start.
 */
#include "progress/skill_bar.h"

#include <string>
#include <vector>

#include "platform/input/bindings.h"
#include "platform/ui/controls.h"
#include "progress/game_control.h"
#include "progress/progress_sounds.h"

namespace bv {
namespace {
void Play(std::string_view name) { PlayProgressSound(Engine::Current(), name); }
// Field names "<prefix>1" .. "<prefix>n".
std::vector<std::string> Names(const char* prefix, int n) {
  std::vector<std::string> a;
  for (int i = 1; i <= n; ++i) a.push_back(prefix + std::to_string(i));
  return a;
}
}  // namespace

void cekdiawal::Describe(Fields<cekdiawal>& f) {
  auto names = Names("b", 100);
  // names[0] is "b1" and binds b[0], so field numbers run one ahead of the slots. Each lambda
  // captures i by value and so keeps its own slot after the loop.
  for (int i = 0; i < 100; ++i)
    f.FieldRef<Ref<Button>>(names[i], [i](cekdiawal& c) -> Ref<Button>& { return c.b[i]; });
  f.Method("apakahdia", &cekdiawal::apakahdia);
}

void cekdiawal::apakahdia() {
  GameControl* record = GameControl::control();
  if (!record) return;
  // Skill numbers start at 1 and slots at 0: skill 37 lights b[36]. Locked skills keep the colour
  // they already have, and empty slots are passed over.
  for (int n = 1; n <= 100; ++n)
    if (record->Skill(n) && b[n - 1])
      if (auto* img = b[n - 1]->GetComponent<Image>()) img->color = Color{1, 1, 1, 1};
}

void munculTdk::Describe(Fields<munculTdk>& f) {
  auto pages = Names("mcontrol", 10);
  auto buttons = Names("b", 10);
  for (int i = 0; i < 10; ++i) {
    f.FieldRef<Ref<GameObject>>(pages[i], [i](munculTdk& m) -> Ref<GameObject>& { return m.mcontrol[i]; });
    f.FieldRef<Ref<Button>>(buttons[i], [i](munculTdk& m) -> Ref<Button>& { return m.b[i]; });
  }
  f.Field("knup", &munculTdk::knup)
      .Field("kdown", &munculTdk::kdown)
      .Field("btncharge", &munculTdk::btncharge)
      .Field("btnTelep", &munculTdk::btnTelep)
      .Field("firebtn", &munculTdk::firebtn)
      .Field("Jumpbtn", &munculTdk::Jumpbtn)
      .Field("muncul", &munculTdk::muncul)
      .Field("clicked", &munculTdk::clicked)
      .Field("pageLabel", &munculTdk::pageLabel)
      .Method("munculNya", &munculTdk::munculNya)
      .Method("control1", &munculTdk::control1)
      .Method("control2", &munculTdk::control2)
      .Method("control3", &munculTdk::control3)
      .Method("control4", &munculTdk::control4)
      .Method("control5", &munculTdk::control5)
      .Method("control6", &munculTdk::control6)
      .Method("control7", &munculTdk::control7)
      .Method("control8", &munculTdk::control8)
      .Method("control9", &munculTdk::control9)
      .Method("control10", &munculTdk::control10)
      .Method("tekanfly", &munculTdk::tekanfly)
      .Method("NextPage", &munculTdk::NextPage)
      .Method("PreviousPage", &munculTdk::PreviousPage);
}

// Takes unset references, so a scene may leave out any of these controls.
void munculTdk::Show(const Ref<GameObject>& o, bool on) {
  if (o) o->SetActive(on);
}

// Reads the score afresh on each call, so the answer can change during a match: 499 gives false,
// 500 true. Without a record it is false.
bool munculTdk::Teleport() const {
  GameControl* record = GameControl::control();
  return record && record->currentScore >= kTeleportScore;
}

void munculTdk::Start() {
  GameControl* record = GameControl::control();
  int level = record ? record->playerLevel : 0;
  Show(btnTelep, Teleport());
  Show(knup, false);
  Show(kdown, false);
  muncul = false;
  // Page k needs level k: for k = 3 the test is level > 2. Page 1 is left out and keeps the state
  // it has. Without a record the level is 0 and pages 2 to 10 are closed.
  for (int k = 2; k <= 10; ++k)
    if (b[k - 1]) b[k - 1]->interactable = level > k - 1;
  // flymode may already be set in the record, so clicked and the controls have to be brought in
  // line with it before Update first tests clicked.
  if (record && record->flymode) {
    clicked = true;
    Show(btncharge, false);
    if (Teleport()) Show(btnTelep, false);
    Show(firebtn, true);
    Show(Jumpbtn, false);
    for (auto& p : mcontrol) Show(p, false);
  } else {
    Show(firebtn, false);
    Show(Jumpbtn, true);
  }
  // The page the scene shows is the one the digit keys fire.
  for (int k = 1; k <= 10; ++k)
    if (mcontrol[k - 1] && mcontrol[k - 1]->activeSelf()) {
      // The lowest active page wins. With none active, as in the fly layout, page_ keeps its
      // earlier value.
      page_ = k;
      break;
    }
  InputLayer::Of(engine()).skillPage = page_;
  if (pageLabel) pageLabel->text = std::to_string(page_);
}

void munculTdk::Update() {
  if (clicked) return;  // the fly layout shows no pages
  const Input& in = engine().input();
  if (in.GetButtonDown("PageNext")) NextPage();
  if (in.GetButtonDown("PagePrev")) PreviousPage();
}

// A page without a selector button counts as open; a number outside 1..10 does not.
bool munculTdk::PageOpen(int k) const {
  if (k < 1 || k > 10) return false;
  const Ref<Button>& btn = b[k - 1];
  return !btn || btn->interactable;
}

// A number outside 1..10 changes nothing. Whether the page is open is not asked here; StepPage
// checks that before it calls.
void munculTdk::ShowPage(int k) {
  if (k < 1 || k > 10) return;
  for (int i = 1; i <= 10; ++i) Show(mcontrol[i - 1], i == k);
  page_ = k;
  InputLayer::Of(engine()).skillPage = k;
  if (pageLabel) pageLabel->text = std::to_string(k);
}

void munculTdk::StepPage(int dir) {
  for (int step = 1; step < 10; ++step) {
    // Works on 0..9 and shifts back to 1..10. Adding 100 keeps the left side of % positive: from
    // page 1 with dir -1 and step 1, (0 - 1 + 100) % 10 + 1 is 10. Closed pages are skipped, and
    // if none of the nine others is open, page and sound stay as they are.
    int k = (page_ - 1 + dir * step + 100) % 10 + 1;
    if (PageOpen(k)) {
      ShowPage(k);
      Play("wus");
      return;
    }
  }
}

// Toggles the selector. Opening it hides the charge and teleport buttons; closing brings them
// back, except in fly mode, where both stay hidden.
void munculTdk::munculNya() {
  GameControl* record = GameControl::control();
  bool fly = record && record->flymode;
  if (!muncul) {
    Show(knup, true);
    Show(kdown, true);
    Show(btncharge, false);
    if (Teleport()) Show(btnTelep, false);
    muncul = true;
    Play("cring");
  } else {
    Show(knup, false);
    Show(kdown, false);
    if (fly) {
      Show(btncharge, false);
      Show(btnTelep, false);
    } else {
      Show(btncharge, true);
      if (Teleport()) Show(btnTelep, true);
    }
    Play("wus");
    muncul = false;
  }
}

// With the selector open, picking a page also closes it, because munculNya toggles.
void munculTdk::controlK(int k) {
  ShowPage(k);
  munculNya();
}

// flymode has to be written before munculNya runs at the end, since munculNya reads it to decide
// whether closing the selector brings btncharge and btnTelep back.
void munculTdk::tekanfly() {
  GameControl* record = GameControl::control();
  if (clicked) {
    if (record) record->flymode = false;
    clicked = false;
    Show(firebtn, false);
    Show(Jumpbtn, true);
    // Entering the fly layout hid all pages, so one must be shown again; it is page 1, not the
    // page used before.
    ShowPage(1);
    if (Teleport()) Show(btnTelep, true);
    Show(btncharge, true);
  } else {
    if (record) record->flymode = true;
    clicked = true;
    Show(firebtn, true);
    Show(Jumpbtn, false);
    for (auto& p : mcontrol) Show(p, false);
    if (Teleport()) Show(btnTelep, false);
    Show(btncharge, false);
  }
  munculNya();
}

void apakahbisa::Describe(Fields<apakahbisa>& f) {
  f.Field("dialevelbrapa", &apakahbisa::dialevelbrapa).Field("panelyo", &apakahbisa::panelyo);
}

void apakahbisa::Start() {
  GameControl* record = GameControl::control();
  int level = record ? record->playerLevel : 0;
  // Level 4 against dialevelbrapa 5 is covered, level 5 is not. This is decided once, at Start, so
  // a later level gain does not lift the cover by itself.
  if (panelyo) panelyo->SetActive(level < dialevelbrapa);
}

}  // namespace bv
