// What a pressed skill button does, decided from the fighter's state at that moment; the fighter
// carries the move out (triggers, delay routines, calls).
#pragma once

#include <cstdint>

#include "combat/skill_table.h"

namespace bv {

enum class FireMove {
  Fire,      // the row's own attack: costs a bullet
  FallBack,  // unlocked but not able to fire (no bullet, or in the air) and not charging
  Locked,    // the skill is not unlocked
  None,      // unlocked, not able to fire, charging: nothing happens
};

struct FireState {
  bool unlocked = false;
  int32_t bullets = 0;
  bool grounded = false;
  bool charging = false;
};

FireMove DecideFire(const SkillRow& row, const FireState& state);

}  // namespace bv
