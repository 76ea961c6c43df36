// The tutorial guide: greets the local fighter that walks into its area, plays seven timed lines,
// complains and offers paging buttons when the fighter walks away early, says goodbye and vanishes.
// Once done, the progress flag `guider` keeps it away (the settings switch clears it again).
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace bv {

class Animator;
class Button;
class EdgeCollider2D;
class Text;

class guider : public Behaviour {
  BV_BEHAVIOUR(guider)
 public:
  Ref<GameObject> chatbox;  // the speech bubble
  Ref<Text> txt;            // its text
  Ref<GameObject> nametxt;  // the name label
  Ref<GameObject> garrow;   // the green arrow on the floor
  Ref<GameObject> gcol;     // the pointer to the skill buttons
  Ref<GameObject> btnr, btnl;
  Ref<Button> leftbtn;
  int isian = 0;  // the line shown by paging
  Ref<Animator> anima;
  Ref<EdgeCollider2D> col;
  Ref<Text> tip;  // under the bubble: this game's desktop keys for the line shown (may be empty)

  static void Describe(Fields<guider>& f);

  void Start() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;

  void Btnr();
  void Btnl();
  void cektulisan();

  Routine satu();
  Routine bom();

 private:
  void Say(const char* line, bool grey, int tipLine);
};

// The lines of the guide, in order (the seven timed ones and the last).
extern const char* const kGuideLines[7];

}  // namespace bv
