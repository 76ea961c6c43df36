/*
 * Pushes the prop's own rigid body, cached in Start, when a "Bullet" collider enters.
 */
#include "level/pushed_prop.h"

namespace bv {

void adforce::OnTriggerEnter2D(Collider2D& other) {
  if (!rb2d || !other.gameObject().CompareTag("Bullet")) return;
  rb2d->AddForceAtPosition({forced.x, forced.y}, transform().position().xy(), ForceMode::Force);
}

}  // namespace bv
