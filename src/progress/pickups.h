// What a level holds for the progress record: skill pick-ups that unlock a skill for good, point
// pick-ups that add to the score, the per-level filter that hides what was already collected, and
// a helper that hides an object on other players' fighters. All react only to this client's own
// fighter ("LocalPlayer"); nothing here is networked.
#pragma once

#include <array>
#include <string>

#include "platform/core/engine.h"

namespace bv {

class Button;
class Collider2D;

// Flag name "b1" .. "b100" to its skill number, or 0 for any other text.
int SkillOfFlagName(std::string_view flag);

// A skill pick-up: touching it sets its flag, lights the skill's button and saves at once.
class jikadiamengenai : public Behaviour {
  BV_BEHAVIOUR(jikadiamengenai)
 public:
  std::string buttonapaini;  // "b1" .. "b100"
  Ref<Button> buttonya;      // the skill-bar button of that flag
  static void Describe(Fields<jikadiamengenai>& f);

  void OnTriggerEnter2D(Collider2D& other) override;
  void checkbtn();
};

// A point pick-up: one point on the record (not saved here), then it is gone.
class pointtoadd : public Behaviour {
  BV_BEHAVIOUR(pointtoadd)
 public:
  static void Describe(Fields<pointtoadd>&) {}
  void OnTriggerEnter2D(Collider2D& other) override;

 private:
  bool taken_ = false;  // the fighter's colliders may all enter in one step
};

// Hides the level's skill pick-ups whose flags are set (level K holds skills 10K-9 .. 10K).
class apaapaanini : public Behaviour {
  BV_BEHAVIOUR(apaapaanini)
 public:
  std::string levelBrapa;  // "Level1" .. "Level10"
  Ref<GameObject> satu, dua, tiga, empat, lima, enam, tujuh, delapan, sembilan, sepuluh;
  static void Describe(Fields<apaapaanini>& f);
  void Start() override;

  std::array<GameObject*, 10> Pickups() const;
};

// Hides apala when its object is another player's fighter; bound in data.
class disablethisobj : public Behaviour {
  BV_BEHAVIOUR(disablethisobj)
 public:
  Ref<GameObject> apala;
  static void Describe(Fields<disablethisobj>& f);
  void woyuwwkef();
};

}  // namespace bv
