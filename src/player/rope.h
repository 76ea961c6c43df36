// The rope both the fighter and the keyboard grappling hook throw: a ray towards a point, and on a
// hit of an object with a rigid body a distance joint to the hit point, drawn as a two-point line.
#pragma once

#include "platform/physics/physics.h"
#include "platform/render/line.h"

namespace bv {

// Casts from `from` towards `target`; returns whether the rope attached. A miss, or a hit on an
// object without a rigid body, changes nothing but `hit`.
bool AttachRope(Vec3 from, Vec3 target, float distance, LayerMask mask, DistanceJoint2D* joint,
                LineRenderer* line, RaycastHit2D& hit);
void ReleaseRope(DistanceJoint2D* joint, LineRenderer* line);
// Shortens an attached or detached joint by step while it is longer than limit.
void ReelRope(DistanceJoint2D* joint, float limit, float step);

// The rope for keyboard-and-pointer play: E throws it at the pointer, holding E keeps the line on
// its object, letting go releases it.
class grapplinghook : public Behaviour {
  BV_BEHAVIOUR(grapplinghook)
 public:
  Ref<LineRenderer> line;
  Ref<DistanceJoint2D> joint;
  Vec3 targetPos{};
  RaycastHit2D hit;
  float distance = 10;
  LayerMask mask;
  float step = 0.02f;
  static void Describe(Fields<grapplinghook>& f);

  void Start() override;
  void Update() override;
};

}  // namespace bv
