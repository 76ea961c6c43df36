// The two sides of a contact between a fighter and a thing of the level, so that neither needs the
// other's class: the fighter implements HitTarget; projectiles (and later hazards) are Damaging;
// crates are Restock. What a thing does to itself on a contact (ends, leaves an effect, stays) is
// decided in its own contact handlers, through HitTarget.
#pragma once

#include <cstdint>

#include "platform/core/engine.h"
#include "platform/net/value.h"

namespace bv {

// A fighter as the things that touch it see it: whose it is.
class HitTarget {
 public:
  virtual ~HitTarget() = default;
  virtual PlayerRef HitTargetOwner() const = 0;
};

// What a damaging thing does to a fighter it touches: who dealt the damage and how much.
class Damaging {
 public:
  virtual ~Damaging() = default;
  virtual PlayerRef DamageOwner() const = 0;
  virtual int32_t DamageAmount() const = 0;

  // The damaging behaviour that the object's tag names ("Bullet", "BulletStatic",
  // "BulletStatic1", "BulletStatic2": the projectile class of that name), or null.
  static const Damaging* Tagged(const GameObject& go);
};

// A crate: what it restores to the fighter that bumps into it, and how much.
class Restock {
 public:
  enum class Kind { None, Health, Ammo };
  virtual ~Restock() = default;
  virtual Kind RestockKind() const = 0;
  virtual int32_t RestockAmount() const = 0;
};

}  // namespace bv
