// A skill's look put on what its spawn made (see SkillFxTable): a halo behind a launched copy so
// it reads at normal zoom, a trail in its colour that follows it and, when the copy ends, a burst
// where it was; a held strike gets a flash and a fan of sparks where it lands.
#pragma once

#include "combat/skill_fx_table.h"

namespace bv {

// Dresses a launched copy facing `direction` (+1 right, -1 left).
void DressSkillCopy(Engine& engine, const SkillFxLook& look, GameObject& copy, float direction);
// A held attack striking at `at`.
void StrikeSkillFx(Engine& engine, const SkillFxLook& look, Vec3 at, float direction);
// The end effect alone (also what a trail leaves when its copy ends).
void EndSkillFx(Engine& engine, const SkillFxLook& look, Vec3 at);

// Follows a copy with its trail's particles; once the copy is gone it stops emitting, leaves the
// end effect and removes itself after its last particles.
class SkillTrail : public Behaviour {
  BV_BEHAVIOUR(SkillTrail)
 public:
  Ref<GameObject> target;
  SkillFxLook look;
  void Update() override;

 private:
  bool ended_ = false;
};

// A disc that swells and fades over its life, then goes.
class SkillFlash : public Behaviour {
  BV_BEHAVIOUR(SkillFlash)
 public:
  float life = 0.3f;
  float fromSize = 0.3f, toSize = 1;
  void Update() override;

 private:
  float age_ = 0;
};

}  // namespace bv
