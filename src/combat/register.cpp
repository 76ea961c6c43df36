/*
 * Registers the skill look table and the two behaviours that animate effects.
 */
#include "combat/register.h"

#include "combat/skill_fx.h"
#include "platform/core/engine.h"

namespace bv {

void RegisterCombat(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<SkillFxTable>();
  r.Register<SkillTrail>();
  r.Register<SkillFlash>();
}

}  // namespace bv
