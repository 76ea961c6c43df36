// A prop that a melee hit box ("Bullet") pushes: one step of the force `forced` (x and y) at the
// prop's own position.
#pragma once

#include "platform/physics/physics.h"

namespace bv {

class adforce : public Behaviour {
  BV_BEHAVIOUR(adforce)
 public:
  Ref<Rigidbody2D> rb2d;
  Vec3 forced{};

  static void Describe(Fields<adforce>& f) { f.Field("forced", &adforce::forced); }

  void Start() override { rb2d = GetComponent<Rigidbody2D>(); }
  void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace bv
