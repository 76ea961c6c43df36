// The firing routine: rope reel-in, charge, blink, then the skill buttons "F1".."F100" over the
// skill table.
#include <array>
#include <string>

#include "combat/fire_decision.h"
#include "combat/skill_table.h"
#include "player/player_controller.h"
#include "player/rope.h"

namespace bv {

namespace {

// Built once, on the first call. Slot n - 1 holds the name for skill n, so row 1 reads slot 0,
// "F1"; a row number must therefore lie in 1..kSkillCount.
const std::array<std::string, kSkillCount>& SkillButtons() {
  static const std::array<std::string, kSkillCount> names = [] {
    std::array<std::string, kSkillCount> a;
    for (int n = 1; n <= kSkillCount; ++n) a[static_cast<size_t>(n - 1)] = "F" + std::to_string(n);
    return a;
  }();
  return names;
}

}  // namespace

void PlayerController::UpdateFiring() {
  // Stands before the canFire gate, so the rope keeps shortening while firing is switched off.
  ReelRope(joint.get(), 0.7f, step);
  if (!canFire) return;
  UpdateCharge();
  UpdateBlink();
  facingRight = transform().localScale().x == 1.0f;

  // One clock reading serves the whole pass. Once a row acts, NextFire becomes t + FireRate, so
  // with a positive FireRate any later row pressed in the same frame fails t > NextFire and the
  // earlier table row wins.
  const double t = engine().time().time;
  for (const SkillRow& row : kSkillRows) {
    if (!Pressed(SkillButtons()[static_cast<size_t>(row.number - 1)])) continue;
    if (!(t > NextFire)) continue;
    const FireMove move = DecideFire(row, {.unlocked = SkillUnlocked(row.number),
                                           .bullets = CurrentBullets,
                                           .grounded = m_IsGrounded,
                                           .charging = chargebtnbool});
    if (move == FireMove::Fire) {
      // Taken off before the sends below, so the count is already the new one when
      // "UpdateMagazine" goes out.
      --CurrentBullets;
      NextFire = t + FireRate;
      SetTrigger(row.trigger);
      if (!row.delayRoutine.empty())
        if (const DelayRoutine* d = FindDelayRoutine(row.delayRoutine)) StartDelayRoutine(*d);
      Send(row.spawnCall, RpcTarget::All, {Firer(), Facing()});
      Send("UpdateMagazine", RpcTarget::All);
    } else if (move == FireMove::FallBack) {
      // Falling back costs the cooldown but no bullet.
      NextFire = t + FireRate;
      SetTrigger("kentut");
      if (!(row.flags & kNoFallbackKnt)) StartDelayRoutine(*FindDelayRoutine("SpawnKnt"));
      Send("SpawnKentut", RpcTarget::All, {Firer(), Facing()});
    } else if (move == FireMove::Locked) {
      NextFire = t + FireRate;
      SetTrigger("kentuta");
      if (row.flags & kLockedKnt) StartDelayRoutine(*FindDelayRoutine("SpawnKnt"));
      Send("SpawnKentuta", RpcTarget::All, {Firer(), Facing()});
    }
  }
}

}  // namespace bv
