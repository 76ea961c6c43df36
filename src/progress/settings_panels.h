// The control settings: the settings screen with its three tabs and the movement switch, the
// in-match panel that applies the movement choice, and the tutorial-guide and notification
// switches. Every switch shows its state with two markers (cursora / cursorb) and saves the record.
#pragma once

#include "platform/core/engine.h"

namespace bv {

class Animator;
class Button;

class showdontshowsettings : public Behaviour {
  BV_BEHAVIOUR(showdontshowsettings)
 public:
  Ref<GameObject> cursora, cursorb;  // cursorb shown: two movement buttons (controlbtn)
  Ref<GameObject> panel, panel2, panel3;
  bool clickedpanel = false, clickedpanel2 = false, clickedpanel3 = false;
  Ref<GameObject> panah, panah2;
  Ref<GameObject> mainlevel;
  Ref<Button> btnlevel;
  Ref<Animator> animatw;
  static void Describe(Fields<showdontshowsettings>& f);

  void Awake() override;
  void Start() override;
  void clickpanel();
  void clickpanel2();
  void clickpanel3();
  void clicknyalahbtn();  // joystick
  void clickjoystick();   // two buttons

 private:
  void Tab(int which);
  void Highlight(int open);
};

class showdontshow : public Behaviour {
  BV_BEHAVIOUR(showdontshow)
 public:
  Ref<GameObject> joystick, duabtn;
  Ref<GameObject> panel, panel2;
  Ref<GameObject> txtscore;
  bool clicked = false, clicked2 = false;
  static void Describe(Fields<showdontshow>& f);

  void Start() override;
  void clicknyalahbtns();
  void clicknyalah();
  void clicknyalah2();
};

// The tutorial guide switch: cursorb shown means the guide is off (guider).
class buttontiga : public Behaviour {
  BV_BEHAVIOUR(buttontiga)
 public:
  Ref<GameObject> cursora, cursorb;
  static void Describe(Fields<buttontiga>& f);
  void Start() override;
  void clicknotifyyes();  // guide on
  void clicknotifyno();   // guide off
};

// The notification switch: cursorb shown means notifications are off (notigagal); it also keeps
// the push service's test tag.
class Cursornotifi : public Behaviour {
  BV_BEHAVIOUR(Cursornotifi)
 public:
  Ref<GameObject> cursora, cursorb;
  Ref<GameObject> munculkan;  // the confirmation panel for quitting
  static void Describe(Fields<Cursornotifi>& f);
  void Start() override;
  void clicknotifyyes();
  void clicknotifyno();
  void panelchild();
  void OKbro();
};

// Shows one marker of a two-way switch.
void ShowSwitch(const Ref<GameObject>& a, const Ref<GameObject>& b, bool second);

}  // namespace bv
