/*
 * Tests firing first, so charging never blocks a possible shot; it only turns the fallback into
 * None.
 */
#include "combat/fire_decision.h"

namespace bv {

FireMove DecideFire(const SkillRow& row, const FireState& s) {
  const bool grounded = s.grounded || (row.flags & kFiresInAir);
  if (s.unlocked && s.bullets >= 1 && grounded) return FireMove::Fire;
  if (s.unlocked && !s.charging) return FireMove::FallBack;
  if (!s.unlocked) return FireMove::Locked;
  return FireMove::None;
}

}  // namespace bv
