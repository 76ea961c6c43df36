// A skill's look put on what its spawn made (see SkillFxTable): a halo behind a launched copy so
// it reads at normal zoom, a trail in its colour that follows it and, when the copy ends, a burst
// where it was; a held strike gets a flash and a fan of sparks where it lands.
#pragma once

#include <vector>

#include "combat/skill_fx_table.h"
#include "platform/render/renderer.h"
#include "platform/render/visual_random.h"

namespace bv {

// Dresses a launched copy facing `direction` (+1 right, -1 left).
void DressSkillCopy(Engine& engine, const SkillFxLook& look, GameObject& copy, float direction);
// A held attack striking at `at`.
void StrikeSkillFx(Engine& engine, const SkillFxLook& look, Vec3 at, float direction);
// The end effect alone (also what a trail leaves when its copy ends).
void EndSkillFx(Engine& engine, const SkillFxLook& look, Vec3 at);

// Follows a copy, leaving a few bits of its colour that drift and shrink or grow (drawn as one
// fill); once the copy is gone it leaves the end effect and removes itself after its last bits.
class SkillTrail : public Renderer2D {
  BV_BEHAVIOUR(SkillTrail)
 public:
  Ref<GameObject> target;
  SkillFxLook look;
  float rate = 20;  // bits a second
  float life = 0.3f;
  float speed = 1, direction = 0, spread = 180, gravity = 0;  // degrees; gravity downwards
  float fromSize = 0.2f, toSize = 0.05f;                      // diameters, world units
  static constexpr int kMaxBits = 4;

  void Update() override;
  void Draw(DrawContext& ctx) override;
  int bitCount() const { return static_cast<int>(bits_.size()); }

 private:
  struct Bit {
    Vec2 pos, vel;
    float age;
  };
  std::vector<Bit> bits_;
  std::vector<Contour> contours_;
  float debt_ = 0;
  VisualRandom rng_;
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
