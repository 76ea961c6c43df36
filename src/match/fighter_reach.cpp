/*
 * Plays a short offline match by stepping the engine itself, presses jump for one frame and turns
 * the observed height into jump and gap limits.
 */
#include "match/fighter_reach.h"

#include <algorithm>
#include <cmath>

#include "match/quick_start.h"
#include "platform/core/engine.h"
#include "player/player_controller.h"

namespace bv {

bool MeasureFighterReach(Engine& engine, const std::string& level, FighterReach& out, std::string* error) {
  std::string why = StartQuickMatch(engine, {level, "reach", "ann", "", true});
  if (!why.empty()) return *error = why, false;
  // One second of frames lets the match start and the fighter settle before its resting height is
  // read.
  for (int i = 0; i < 60; ++i) engine.Frame(1.0f / 60);
  GameObject* me = PlayerController::LocalPlayerInstance();
  auto* pc = me ? me->GetComponent<PlayerController>() : nullptr;
  if (!pc) return *error = "no local fighter in " + level, false;
  const double y0 = me->transform().position().y;
  engine.input().SetButton("Jump", true);
  engine.Frame(1.0f / 60);
  engine.input().SetButton("Jump", false);
  double apex = y0;
  for (int i = 0; i < 60; ++i) {
    engine.Frame(1.0f / 60);
    apex = std::max<double>(apex, me->transform().position().y);
  }
  out.jump = apex - y0 - 0.3;  // leave room for the fighter's feet
  if (out.jump <= 0) return *error = "the fighter did not jump in " + level, false;
  // Rise and fall take equal time under gravity 29.43: a jump of 2.35 lasts about 0.8 seconds.
  // With speed 7 and blink 3.5 the reach is 5.6 * 0.8 + 1.75, about 6.23.
  const double air = 2 * std::sqrt(2 * out.jump / (9.81 * 3));
  out.reach = std::min(pc->Speed * air, 6.0) * 0.8 + pc->blinkDistance * 0.5;
  return true;
}

}  // namespace bv
