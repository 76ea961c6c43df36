// What the match draws of the skills and of the fighter's state for a new player: a skill's
// pick-up and its button in the skill's look, and the first-time key hints for charge and blink.
#pragma once

#include "platform/core/engine.h"

namespace bv {

class Image;
class OnScreenControls;
class Text;

// A skill pick-up shows its skill's number, colour family and icon.
class SkillPickupLook : public Behaviour {
  BV_BEHAVIOUR(SkillPickupLook)
 public:
  Ref<Image> badge;
  Ref<Text> number;
  static void Describe(Fields<SkillPickupLook>& f);
  void Start() override;
};

// A skill button: the skill's icon in its family's colour, and a lock while the skill is locked.
class SkillButtonLook : public Behaviour {
  BV_BEHAVIOUR(SkillButtonLook)
 public:
  int skill = 1;
  Ref<GameObject> lockIcon;
  static void Describe(Fields<SkillButtonLook>& f);
  void Start() override;
  void LateUpdate() override;
};

// First-time hints for the keyboard: "C to charge" while the magazine is empty, until the first
// charge; "B to blink" once the player has jumped, until the first blink. Each is done for good
// (kept in the preferences) once used.
class KeyHints : public Behaviour {
  BV_BEHAVIOUR(KeyHints)
 public:
  Ref<GameObject> chargeHint;
  Ref<GameObject> blinkHint;
  Ref<OnScreenControls> controls;  // no hints while the touch controls show
  static void Describe(Fields<KeyHints>& f);
  void Start() override;
  void Update() override;

 private:
  bool jumped_ = false;
};

}  // namespace bv
