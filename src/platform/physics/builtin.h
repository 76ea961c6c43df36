// Small general-purpose behaviours that content uses directly.
#pragma once

#include "platform/core/engine.h"

namespace bv {

// Rotates its object at a steady rate.
class Spinner : public Behaviour {
  BV_BEHAVIOUR(Spinner)
 public:
  float degreesPerSecond = 90;
  static void Describe(Fields<Spinner>& f) { f.Field("degreesPerSecond", &Spinner::degreesPerSecond); }
  void Update() override;
};

// Destroys its object after a lifetime of game time.
class AutoDestroy : public Behaviour {
  BV_BEHAVIOUR(AutoDestroy)
 public:
  float lifetime = 1;
  static void Describe(Fields<AutoDestroy>& f) { f.Field("lifetime", &AutoDestroy::lifetime); }
  void Start() override;
};

// Makes an object and its children survive scene loads.
class KeepAcrossLoads : public Behaviour {
  BV_BEHAVIOUR(KeepAcrossLoads)
 public:
  void Awake() override;
};

// A walker for the demo scene: runs along the axis "Horizontal", jumps on "Jump" when grounded,
// fires a copy of a template on "F1".
class DemoWalker : public Behaviour {
  BV_BEHAVIOUR(DemoWalker)
 public:
  float speed = 5;
  float jumpImpulse = 6;
  TemplateRef projectile;
  Ref<Transform> groundCheck;
  LayerMask ground;
  int jumps = 0;
  int shots = 0;
  bool grounded = false;
  static void Describe(Fields<DemoWalker>& f);
  void Update() override;
  void FixedUpdate() override;
  void Dump(DumpWriter& out) const override;
};

void RegisterBuiltinBehaviours(Registry& registry);

}  // namespace bv
