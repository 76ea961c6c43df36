// A missile that steers towards this client's own fighter.
#pragma once

#include "platform/physics/physics.h"

namespace bv {

class homingMissile : public Behaviour {
  BV_BEHAVIOUR(homingMissile)
 public:
  float speed = 5;            // world units per second
  float rotatingSpeed = 200;  // degrees per second at full deflection
  Ref<GameObject> target;
  Ref<Rigidbody2D> rb;
  static void Describe(Fields<homingMissile>& f) {
    f.Field("speed", &homingMissile::speed).Field("rotatingSpeed", &homingMissile::rotatingSpeed);
  }

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace bv
