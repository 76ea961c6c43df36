/*
 * Finds the damaging component by tag, so a fighter can read damage and owner without knowing
 * projectile classes. BulletNew and BulletCannon have no entry here.
 */
#include "level/fighter_contact.h"

#include "level/bullet.h"

namespace bv {

const Damaging* Damaging::Tagged(const GameObject& go) {
  if (go.CompareTag("Bullet")) return go.GetComponent<Bullet>();
  if (go.CompareTag("BulletStatic")) return go.GetComponent<BulletStatic>();
  if (go.CompareTag("BulletStatic1")) return go.GetComponent<BulletStatic1>();
  if (go.CompareTag("BulletStatic2")) return go.GetComponent<BulletStatic2>();
  return nullptr;
}

}  // namespace bv
