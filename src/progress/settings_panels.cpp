/*
 * Runs the settings screen, the in-match panel and the guide and notification switches. What they
 * share is the record from GameControl::control(), which is fetched again on each use and may be
 * null. A switch click that changes the choice updates the two markers and the record's field and
 * saves; a click on the choice already made leaves both as they are. Panels are toggled by their
 * real active state, while the clicked flags only follow along.
 */
#include "progress/settings_panels.h"

#include "platform/anim/animator.h"
#include "platform/services/services.h"
#include "platform/ui/controls.h"
#include "progress/game_control.h"
#include "progress/progress_sounds.h"

namespace bv {
namespace {
// A free function has no behaviour to ask for its engine, so it uses the current one.
void Play(std::string_view name) { PlayProgressSound(Engine::Current(), name); }
// An unset reference is skipped, so callers can pass optional objects without checking them.
void Show(const Ref<GameObject>& o, bool on) {
  if (o) o->SetActive(on);
}
// An unset reference counts as closed.
bool Open(const Ref<GameObject>& o) { return o && o->activeSelf(); }
void SaveRecord() {
  if (GameControl* r = GameControl::control()) r->Save();
}
void LoadRecord() {
  if (GameControl* r = GameControl::control()) r->Load();
}
}  // namespace

// With second false, a is shown and b hidden; with true, the reverse. Callers without a record
// pass false, so the first marker is their default.
void ShowSwitch(const Ref<GameObject>& a, const Ref<GameObject>& b, bool second) {
  Show(a, !second);
  Show(b, second);
}

// ---- settings screen ----

void showdontshowsettings::Describe(Fields<showdontshowsettings>& f) {
  f.Field("cursora", &showdontshowsettings::cursora)
      .Field("cursorb", &showdontshowsettings::cursorb)
      .Field("panel", &showdontshowsettings::panel)
      .Field("panel2", &showdontshowsettings::panel2)
      .Field("panel3", &showdontshowsettings::panel3)
      .Field("panah", &showdontshowsettings::panah)
      .Field("panah2", &showdontshowsettings::panah2)
      .Field("mainlevel", &showdontshowsettings::mainlevel)
      .Field("btnlevel", &showdontshowsettings::btnlevel)
      .Method("clickpanel", &showdontshowsettings::clickpanel)
      .Method("clickpanel2", &showdontshowsettings::clickpanel2)
      .Method("clickpanel3", &showdontshowsettings::clickpanel3)
      .Method("clicknyalahbtn", &showdontshowsettings::clicknyalahbtn)
      .Method("clickjoystick", &showdontshowsettings::clickjoystick);
}

// When setcontrol is set in the record, the first tab's panel starts hidden.
void showdontshowsettings::Awake() {
  GameControl* record = GameControl::control();
  if (record && record->setcontrol) {
    Show(panel, false);
    clickedpanel = false;
  }
}

void showdontshowsettings::Start() {
  animatw = GetComponent<Animator>();
  clickedpanel = false;
  // The record is loaded before controlbtn is read, so the marker is set after the load and not
  // from what was in memory before it.
  LoadRecord();
  GameControl* record = GameControl::control();
  ShowSwitch(cursora, cursorb, record && record->controlbtn);
}

void showdontshowsettings::clickjoystick() {
  GameControl* record = GameControl::control();
  // Two buttons are already chosen, or there is no record to change, so there is nothing to save.
  if (!record || record->controlbtn) return;
  record->controlbtn = true;
  ShowSwitch(cursora, cursorb, true);
  record->Save();
}

void showdontshowsettings::clicknyalahbtn() {
  GameControl* record = GameControl::control();
  if (record && record->controlbtn) {
    ShowSwitch(cursora, cursorb, false);
    record->controlbtn = false;
    record->Save();
  }
  SaveRecord();
}

// Writes all three parameters, so opening one tab also clears the highlight of the one before:
// Highlight(2) sets btn2 and clears btn1 and btn3.
void showdontshowsettings::Highlight(int open) {
  if (!animatw) return;
  animatw->SetBool("btn1", open == 1);
  animatw->SetBool("btn2", open == 2);
  animatw->SetBool("btn3", open == 3);
}

// Takes 1, 2 or 3 and does not check it; the arrays are indexed with which - 1. With tab 1 open,
// Tab(2) hides the first panel and shows the second. A further Tab(2) closes that one and leaves
// no tab open.
void showdontshowsettings::Tab(int which) {
  Ref<GameObject>* panels[] = {&panel, &panel2, &panel3};
  bool* flags[] = {&clickedpanel, &clickedpanel2, &clickedpanel3};
  Ref<GameObject>& mine = *panels[which - 1];
  // Asks the panel itself and not its clicked flag, so a panel shown or hidden from elsewhere
  // still toggles correctly.
  if (Open(mine)) {
    Show(mine, false);
    *flags[which - 1] = false;
    if (animatw) animatw->SetBool("btn" + std::to_string(which), false);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    Show(*panels[i], i == which - 1);
    *flags[i] = i == which - 1;
  }
  Highlight(which);
}

void showdontshowsettings::clickpanel() {
  // Nothing in this class shows panah again, so the first click hides it for as long as the object
  // lives, unless something else turns it on.
  Show(panah, false);
  Tab(1);
  SaveRecord();
}

void showdontshowsettings::clickpanel2() {
  // These steps come before Tab and do not depend on it, so they also run on the click that closes
  // the tab.
  Show(mainlevel, true);
  if (btnlevel) btnlevel->interactable = true;
  Show(panah2, false);
  Tab(2);
}

void showdontshowsettings::clickpanel3() { Tab(3); }

// ---- in-match panel ----

void showdontshow::Describe(Fields<showdontshow>& f) {
  f.Field("joystick", &showdontshow::joystick)
      .Field("duabtn", &showdontshow::duabtn)
      .Field("panel", &showdontshow::panel)
      .Field("panel2", &showdontshow::panel2)
      .Field("txtscore", &showdontshow::txtscore)
      .Method("clicknyalahbtns", &showdontshow::clicknyalahbtns)
      .Method("clicknyalah", &showdontshow::clicknyalah)
      .Method("clicknyalah2", &showdontshow::clicknyalah2);
}

void showdontshow::Start() {
  clicked = clicked2 = false;
  clicknyalahbtns();
  LoadRecord();
}

void showdontshow::clicknyalahbtns() {
  GameControl* record = GameControl::control();
  // Without a record the joystick is used. The two calls below pass opposite values, so one
  // control scheme replaces the other.
  bool buttons = record && record->controlbtn;
  Show(joystick, !buttons);
  Show(duabtn, buttons);
  SaveRecord();
}

// Opening this panel closes panel2, so the two do not overlap, and hides the score text. Closing
// it brings the text back. The click sound plays both ways.
void showdontshow::clicknyalah() {
  if (Open(panel)) {
    Show(panel, false);
    Show(txtscore, true);
    clicked = clicked2 = false;
  } else {
    Show(panel, true);
    Show(panel2, false);
    Show(txtscore, false);
    clicked = true;
    clicked2 = false;
  }
  Play("click2");
}

// The same toggle with the two panels in swapped roles.
void showdontshow::clicknyalah2() {
  if (Open(panel2)) {
    Show(panel2, false);
    clicked = clicked2 = false;
  } else {
    Show(panel2, true);
    Show(panel, false);
    clicked = false;
    clicked2 = true;
  }
  Play("click2");
}

// ---- tutorial guide switch ----

void buttontiga::Describe(Fields<buttontiga>& f) {
  f.Field("cursora", &buttontiga::cursora)
      .Field("cursorb", &buttontiga::cursorb)
      .Method("clicknotifyyes", &buttontiga::clicknotifyyes)
      .Method("clicknotifyno", &buttontiga::clicknotifyno);
}

void buttontiga::Start() {
  LoadRecord();
  GameControl* record = GameControl::control();
  // guider is stored the other way round: true means the guide is off, which is the second marker.
  ShowSwitch(cursora, cursorb, record && record->guider);
}

// Turning the guide on therefore means clearing guider.
void buttontiga::clicknotifyyes() {
  GameControl* record = GameControl::control();
  if (record && record->guider) {
    ShowSwitch(cursora, cursorb, false);
    record->guider = false;
    record->Save();
  }
  SaveRecord();
}

void buttontiga::clicknotifyno() {
  GameControl* record = GameControl::control();
  if (!record || record->guider) return;
  ShowSwitch(cursora, cursorb, true);
  record->guider = true;
  record->Save();
}

// ---- notification switch ----

void Cursornotifi::Describe(Fields<Cursornotifi>& f) {
  f.Field("cursora", &Cursornotifi::cursora)
      .Field("cursorb", &Cursornotifi::cursorb)
      .Field("munculkan", &Cursornotifi::munculkan)
      .Method("clicknotifyyes", &Cursornotifi::clicknotifyyes)
      .Method("clicknotifyno", &Cursornotifi::clicknotifyno)
      .Method("panelchild", &Cursornotifi::panelchild)
      .Method("OKbro", &Cursornotifi::OKbro);
}

void Cursornotifi::Start() {
  GameControl* record = GameControl::control();
  // Reads the record as it stands in memory; unlike the guide switch, this one does not load it
  // first.
  ShowSwitch(cursora, cursorb, record && record->notigagal);
}

// notigagal also means off when true, so yes clears it.
void Cursornotifi::clicknotifyyes() {
  GameControl* record = GameControl::control();
  if (record && record->notigagal) {
    ShowSwitch(cursora, cursorb, false);
    record->notigagal = false;
    record->Save();
    Services& s = Services::Of(engine());
    // The tag is sent only when the choice really changes, so repeated clicks on yes do not send
    // it again.
    s.push().SendTag(s.settings().push.testTagKey, "TestValue");
  }
  SaveRecord();
}

void Cursornotifi::clicknotifyno() {
  GameControl* record = GameControl::control();
  if (!record || record->notigagal) return;
  Services& s = Services::Of(engine());
  // Uses the same key as clicknotifyyes, so switching off removes the tag that switching on had
  // set.
  s.push().DeleteTag(s.settings().push.testTagKey);
  ShowSwitch(cursora, cursorb, true);
  record->notigagal = true;
  record->Save();
}

// Only opens the confirmation; the program does not end until OKbro is called.
void Cursornotifi::panelchild() { Show(munculkan, true); }

void Cursornotifi::OKbro() {
  Show(munculkan, false);
  engine().Quit();
}

}  // namespace bv
