/*
 * Runs the tutorial guide, either on a timer or page by page. Walking in starts the routine satu,
 * which shows the lines in turn; walking out early stops it and hands over to the buttons, whose
 * page number isian is shown by cektulisan. Both ways set the guider flag in GameControl, and bom
 * says goodbye and switches the object off. Once the flag is set, Start hides the guide at once.
 */
#include "level/guider.h"

#include "level/level_flow.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "progress/game_control.h"

namespace bv {

const char* const kGuideLines[7] = {
    "I will teaching you how to play this game !",
    "You must already know how to control the stickman !",
    "collect various buttons that spread!",
    "and then use the button to attack other stickmans !",
    "you should follow the green arrow on the FLOOR",
    "so that you reach the finish line and go to the next level",
    "Please share my game , On Youtube , Fb , Twtr , iG ,discrd and others !!",
};

namespace {

constexpr const char* kTyping = "Typing ...";
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr Color kBlack{0, 0, 0, 1};

// The keys of the desktop build that go with each line (1-based, 0 for none).
const char* const kTips[8] = {
    "",
    "",
    "A / D run, W or Space jump, B blink, C charge",
    "walk into a skill button to unlock it",
    "keys 1 ... 0 fire the skills of the page shown, Q / E turn the pages",
    "",
    "cross the chequered finish line",
    "",
};

void Show(Ref<GameObject>& o, bool on) {
  if (o) o->SetActive(on);
}

// Without a GameControl the guide counts as not done, so it still plays.
bool Done() {
  GameControl* gc = GameControl::control();
  return gc && gc->guider;
}

void SetDone() {
  if (GameControl* gc = GameControl::control()) gc->guider = true;
}

}  // namespace

void guider::Describe(Fields<guider>& f) {
  f.Field("chatbox", &guider::chatbox)
      .Field("txt", &guider::txt)
      .Field("nametxt", &guider::nametxt)
      .Field("garrow", &guider::garrow)
      .Field("gcol", &guider::gcol)
      .Field("btnr", &guider::btnr)
      .Field("btnl", &guider::btnl)
      .Field("leftbtn", &guider::leftbtn)
      .Field("isian", &guider::isian)
      .Field("anima", &guider::anima)
      .Field("col", &guider::col)
      .Field("tip", &guider::tip)
      .Method("Btnr", &guider::Btnr)
      .Method("Btnl", &guider::Btnl)
      .Method("cektulisan", &guider::cektulisan)
      .NamedRoutine("satu", &guider::satu)
      .NamedRoutine("bom", &guider::bom);
}

// A negative tipLine leaves the tip as it is, which keeps the previous one up while "Typing ..."
// shows; 0 clears it.
void guider::Say(const char* line, bool grey, int tipLine) {
  if (txt) {
    txt->text = line;
    txt->color = grey ? kGrey : kBlack;
  }
  if (tip && tipLine >= 0) tip->text = kTips[tipLine];
}

void guider::Start() {
  anima = gameObject().GetComponent<Animator>();
  col = gameObject().GetComponent<EdgeCollider2D>();
  if (Done()) gameObject().SetActive(false);
}

void guider::OnTriggerEnter2D(Collider2D& other) {
  if (!IsLocalFighter(other) || Done()) return;
  Show(chatbox, true);
  Say("Hi ?! , I will Guide You ! Dont Move !", false, 0);
  StartRoutine("satu");
}

void guider::OnTriggerExit2D(Collider2D& other) {
  if (!IsLocalFighter(other)) return;
  if (!Done()) {
    Show(chatbox, true);
    if (leftbtn) leftbtn->interactable = false;
    if (txt) txt->color = kBlack;
    if (txt) txt->text = "Hey, i've not finished talking!";
    // The timed routine has to stop here, or it would overwrite the pages chosen with the buttons.
    StopRoutine("satu");
    // With the edge collider off, contacts with it cannot restart the timed lines.
    if (col) col->SetEnabled(false);
    Show(btnl, true);
    Show(btnr, true);
  } else {
    StartRoutine("bom");
  }
}

Routine guider::satu() {
  co_await WaitForSeconds{5};
  // Each round takes 6 seconds, 1 typing and 5 reading, so line i appears 6 + 6i seconds after the
  // start: the first at 6, the sixth at 36, and the closing line at 42. Each prop is shown with
  // its line and hidden when the next one begins typing.
  for (int i = 0; i < 6; ++i) {
    Say(kTyping, true, -1);
    if (i == 3) Show(gcol, false);
    if (i == 5) Show(garrow, false);
    co_await WaitForSeconds{1};
    Say(kGuideLines[i], false, i + 1);
    if (i == 2) Show(gcol, true);
    if (i == 4) Show(garrow, true);
    co_await WaitForSeconds{5};
  }
  Say(kTyping, true, -1);
  co_await WaitForSeconds{1};
  Say(kGuideLines[6], false, 7);
  // From here on, leaving the trigger runs bom instead of the button pages.
  SetDone();
  StopRoutine("satu");
}

void guider::Btnr() {
  // The counter is not clamped; cektulisan ignores values outside 1 to 8.
  ++isian;
  cektulisan();
}

void guider::Btnl() {
  --isian;
  cektulisan();
}

void guider::cektulisan() {
  // Pages count from 1: page 3 shows kGuideLines[2] but kTips[3], since the tips have an unused
  // entry 0.
  auto line = [&](int n) {
    if (txt) txt->text = kGuideLines[n - 1];
    if (tip) tip->text = kTips[n];
  };
  switch (isian) {
    case 1:
      line(1);
      if (leftbtn) leftbtn->interactable = false;
      break;
    case 2:
      line(2);
      if (leftbtn) leftbtn->interactable = true;
      Show(gcol, false);
      break;
    case 3:
      line(3);
      Show(gcol, true);
      break;
    case 4:
      line(4);
      // This page can be reached from 3 or from 5, so it hides the props of both.
      Show(gcol, false);
      Show(garrow, false);
      break;
    case 5:
      line(5);
      Show(garrow, true);
      break;
    case 6:
      line(6);
      Show(garrow, false);
      break;
    case 7:
      line(7);
      break;
    case 8:
      if (txt) txt->text = "Bye !!";
      if (tip) tip->text = "";
      StartRoutine("bom");
      break;
    default:
      break;
  }
}

Routine guider::bom() {
  Show(chatbox, true);
  if (txt) txt->text = "Bye !";
  // The flag is set before the waits, so walking in during the goodbye does not start the guide
  // again.
  SetDone();
  co_await WaitForSeconds{2};
  Show(chatbox, false);
  Show(nametxt, false);
  if (anima) anima->SetTrigger("bom");
  co_await WaitForSeconds{1};
  // Switching off comes last, a second after the animation trigger, to give it time to show.
  gameObject().SetActive(false);
}

}  // namespace bv
