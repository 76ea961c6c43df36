// Two buttons of the in-match controls: the charge button, which lights up and can be pressed
// while the magazine is empty, and the button that leaves the room.
#pragma once

#include "platform/core/engine.h"

namespace bv {

class Animator;
class Button;
class Image;

class btncharge : public Behaviour {
  BV_BEHAVIOUR(btncharge)
 public:
  Ref<Button> btn;
  Ref<Image> img;
  Ref<Animator> animat;
  static void Describe(Fields<btncharge>& f);
  void Start() override;
  void Update() override;
};

class kenainiakanback : public Behaviour {
  BV_BEHAVIOUR(kenainiakanback)
 public:
  static void Describe(Fields<kenainiakanback>& f);
  void yohow();
};

}  // namespace bv
