/*
 * Start looks up the fighter and the body once; each physics step then turns the missile by a
 * cross product and drives it along its own right axis, until a bullet-tagged collider destroys
 * it.
 */
#include "level/homing_missile.h"

#include <cmath>

namespace bv {

void homingMissile::Start() {
  target = engine().FindWithTag("LocalPlayer");
  rb = GetComponent<Rigidbody2D>();
}

void homingMissile::FixedUpdate() {
  // Without a target or a body the missile keeps its velocity and spin.
  if (!target || !rb) return;
  Vec3 me = transform().position(), it = target->transform().position();
  Vec2 d{me.x - it.x, me.y - it.y};
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (len > 0) d = {d.x / len, d.y / len};
  Vec2 r = transform().right();
  // Facing right with the target straight above, d is (0, -1) and cross is 1: a full left turn.
  float cross = d.x * r.y - d.y * r.x;
  rb->SetAngularVelocity(cross * rotatingSpeed);
  rb->SetVelocity({r.x * speed, r.y * speed});
}

void homingMissile::OnTriggerEnter2D(Collider2D& other) {
  const std::string& tag = other.gameObject().tag;
  if (tag == "Bullet" || tag == "BulletStatic" || tag == "BulletStatic1") engine().Destroy(&gameObject());
}

}  // namespace bv
