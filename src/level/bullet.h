// The projectile family: what a skill swings, throws or fires. Each client makes its own copy of a
// projectile and calls Initialize with the firing fighter's facing and the firing player; from then
// on the copy moves, lives and ends by itself and sends nothing over the network. Damage is dealt by
// the fighter it touches, which reads BulletDamage and m_Owner (as Damaging) through the tag named
// after the class.
//
//   Bullet         a hit box hanging on the fighter; never moves or ends by itself
//   BulletStatic   launched; passes through everything, ends by LifeTime
//   BulletStatic1  launched; ends on another player's fighter and on solid level objects
//   BulletStatic2  as BulletStatic1, but passes through "Platform"
//   BulletNew      launched; ends on solid level objects only
//   BulletCannon   launched by a cannon, no owner, ends by LifeTime
#pragma once

#include "level/fighter_contact.h"
#include "platform/net/value.h"
#include "platform/physics/physics.h"

namespace bv {

class ProjectileBase : public Behaviour, public Damaging {
 public:
  float BulletSpeed = 0;
  float LifeTime = 0;
  int32_t BulletDamage = 0;
  TemplateRef DestroyEffect;
  Ref<Rigidbody2D> m_Body;
  Ref<Collider2D> m_Colider;
  PlayerRef m_Owner;

  void Dump(DumpWriter& out) const override;
  PlayerRef DamageOwner() const override { return m_Owner; }
  int32_t DamageAmount() const override { return BulletDamage; }

 protected:
  template <class T>
  static void DescribeBase(Fields<T>& f, bool withDamage = true) {
    f.Field("BulletSpeed", &T::BulletSpeed).Field("LifeTime", &T::LifeTime);
    if (withDamage) f.Field("BulletDamage", &T::BulletDamage);
    f.Field("DestroyEffect", &T::DestroyEffect);
  }
  // Multiplies the horizontal scale by direction (the sign mirrors the picture).
  void MirrorBy(float direction);
  void LeaveEffect();
  // The fighter that owns the collider, if any, and whether it is another player's.
  bool IsOtherPlayersFighter(const Collider2D& other) const;
};

class Bullet : public ProjectileBase {
  BV_BEHAVIOUR(Bullet)
 public:
  static void Describe(Fields<Bullet>& f) { DescribeBase(f); }
  void Initialize(float direction, PlayerRef bulletOwner);
  void OnTriggerEnter2D(Collider2D& other) override;
};

// The launched members share creation, Initialize and the effect left when they end; they differ
// in what removes them.
class LaunchedProjectile : public ProjectileBase {
 public:
  void Awake() override;
  void Initialize(float direction, PlayerRef bulletOwner);
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnCollisionEnter2D(const Collision2D& c) override;
  void OnDestroy() override;

 protected:
  virtual bool EndsOnFighters() const = 0;
  virtual bool EndsOnTag(std::string_view tag) const = 0;
  // Solid level objects that end most projectiles.
  static bool IsSolidTag(std::string_view tag);
};

class BulletStatic : public LaunchedProjectile {
  BV_BEHAVIOUR(BulletStatic)
 public:
  static void Describe(Fields<BulletStatic>& f) { DescribeBase(f); }

 protected:
  bool EndsOnFighters() const override { return false; }
  bool EndsOnTag(std::string_view) const override { return false; }
};

class BulletStatic1 : public LaunchedProjectile {
  BV_BEHAVIOUR(BulletStatic1)
 public:
  static void Describe(Fields<BulletStatic1>& f) { DescribeBase(f); }

 protected:
  bool EndsOnFighters() const override { return true; }
  bool EndsOnTag(std::string_view tag) const override { return IsSolidTag(tag); }
};

class BulletStatic2 : public LaunchedProjectile {
  BV_BEHAVIOUR(BulletStatic2)
 public:
  static void Describe(Fields<BulletStatic2>& f) { DescribeBase(f); }

 protected:
  bool EndsOnFighters() const override { return true; }
  bool EndsOnTag(std::string_view tag) const override { return tag != "Platform" && IsSolidTag(tag); }
};

class BulletNew : public LaunchedProjectile {
  BV_BEHAVIOUR(BulletNew)
 public:
  static void Describe(Fields<BulletNew>& f) { DescribeBase(f); }

 protected:
  bool EndsOnFighters() const override { return false; }
  bool EndsOnTag(std::string_view tag) const override { return IsSolidTag(tag); }
};

class BulletCannon : public LaunchedProjectile {
  BV_BEHAVIOUR(BulletCannon)
 public:
  static void Describe(Fields<BulletCannon>& f) { DescribeBase(f, false); }
  void Initialize(float direction) { LaunchedProjectile::Initialize(direction, PlayerRef{}); }

 protected:
  bool EndsOnFighters() const override { return false; }
  bool EndsOnTag(std::string_view) const override { return false; }
};

}  // namespace bv
