/*
 * Projectiles are mirrored and given an owner by Initialize, then react to contacts. A Bullet only
 * leaves an effect on another player's fighter. Launched ones also get a velocity and a lifetime,
 * and whether a contact ends them is asked of the subclass through EndsOnFighters and EndsOnTag.
 */
#include "level/bullet.h"

#include "platform/core/dump.h"

namespace bv {

void ProjectileBase::Dump(DumpWriter& out) const {
  out.Set("owner", m_Owner.actor).Set("BulletDamage", BulletDamage);
}

void ProjectileBase::MirrorBy(float direction) {
  Vec3 s = transform().localScale();
  // This multiplies rather than assigns, so a second call with -1 would turn the picture back.
  s.x *= direction;
  transform().SetLocalScale(s);
}

void ProjectileBase::LeaveEffect() {
  if (DestroyEffect.empty()) return;
  engine().Instantiate(DestroyEffect, transform().position(), 0);
}

bool ProjectileBase::IsOtherPlayersFighter(const Collider2D& other) const {
  const GameObject& go = other.gameObject();
  if (!go.CompareTag("Player") && !go.CompareTag("LocalPlayer")) return false;
  const HitTarget* fighter = go.GetComponentInParent<HitTarget>();
  // A tagged object with no HitTarget above it counts as another player's.
  return !fighter || fighter->HitTargetOwner() != m_Owner;
}

void Bullet::Initialize(float direction, PlayerRef bulletOwner) {
  MirrorBy(direction);
  m_Owner = bulletOwner;
}

void Bullet::OnTriggerEnter2D(Collider2D& other) {
  if (IsOtherPlayersFighter(other)) LeaveEffect();
}

void LaunchedProjectile::Awake() {
  m_Body = GetComponent<Rigidbody2D>();
  m_Colider = GetComponent<Collider2D>();
}

void LaunchedProjectile::Initialize(float direction, PlayerRef bulletOwner) {
  MirrorBy(direction);
  // The body comes from Awake, which must have run first or the projectile gets no velocity. Speed
  // 8 with direction -1 gives -8, to the left.
  if (m_Body) m_Body->SetVelocity({BulletSpeed * direction, 0});
  m_Owner = bulletOwner;
  // Timeout and contact both end in destruction, so OnDestroy is the one place that leaves the
  // effect.
  engine().Destroy(&gameObject(), LifeTime);
}

void LaunchedProjectile::OnTriggerEnter2D(Collider2D& other) {
  if (EndsOnFighters() && IsOtherPlayersFighter(other)) engine().Destroy(&gameObject());
}

void LaunchedProjectile::OnCollisionEnter2D(const Collision2D& c) {
  if (c.gameObject && EndsOnTag(c.gameObject->tag.str())) engine().Destroy(&gameObject());
}

void LaunchedProjectile::OnDestroy() {
  // A scene being torn down leaves no effects behind in the next one.
  if (!engine().sceneUnloading()) LeaveEffect();
}

bool LaunchedProjectile::IsSolidTag(std::string_view tag) {
  return tag == "Wall" || tag == "Box" || tag == "Bullet" || tag == "Ground" || tag == "Platform" ||
         tag == "MovingPlatform";
}

}  // namespace bv
