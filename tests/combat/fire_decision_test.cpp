/*
 * Runs DecideFire over a table of skill rows and states and compares each move with the expected
 * one. The cases reach all four moves and settle which condition wins when several hold, such as a
 * locked skill that still has bullets.
 */
#include <gtest/gtest.h>

#include "combat/fire_decision.h"

namespace bv {
namespace {

const char* Name(FireMove m) {
  switch (m) {
    case FireMove::Fire:
      return "Fire";
    case FireMove::FallBack:
      return "FallBack";
    case FireMove::Locked:
      return "Locked";
    case FireMove::None:
      return "None";
  }
  return "?";
}

TEST(FireDecision, EachStateGivesItsMove) {
  const SkillRow ground{1, "A1", "", "SpawnBullet1", 0};
  const SkillRow air{2, "A2", "", "SpawnBullet2", kFiresInAir};
  struct Case {
    const char* what;
    const SkillRow& row;
    FireState state;
    FireMove want;
  };
  // Each state reads unlocked, bullets, on the ground, charging: {true, 0, true, true} has no
  // bullet but is charging, so the answer is None instead of FallBack.
  const Case cases[] = {
      {"unlocked, a bullet, on the ground", ground, {true, 1, true, false}, FireMove::Fire},
      {"charging does not stop a shot", ground, {true, 3, true, true}, FireMove::Fire},
      {"in the air, a ground skill falls back", ground, {true, 3, false, false}, FireMove::FallBack},
      {"in the air, an air skill fires", air, {true, 3, false, false}, FireMove::Fire},
      {"no bullet falls back", air, {true, 0, true, false}, FireMove::FallBack},
      {"no bullet while charging does nothing", ground, {true, 0, true, true}, FireMove::None},
      {"locked, even with bullets", ground, {false, 5, true, false}, FireMove::Locked},
      {"locked while charging", air, {false, 0, false, true}, FireMove::Locked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing names makes a failure print words instead of raw enum values.
    EXPECT_STREQ(Name(DecideFire(c.row, c.state)), Name(c.want));
  }
}

}  // namespace
}  // namespace bv
