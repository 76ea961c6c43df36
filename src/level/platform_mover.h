// A platform that travels along waypoints at a steady speed, rests at each one, and either goes
// round again or stops at the last. A fighter standing on it rides along (the fighter parents
// itself to objects tagged "MovingPlatform").
#pragma once

#include <vector>

#include "platform/core/engine.h"

namespace bv {

class PlatformMover : public Behaviour {
  BV_BEHAVIOUR(PlatformMover)
 public:
  Ref<GameObject> platform;
  std::vector<Ref<GameObject>> myWaypoints;
  float moveSpeed = 5;
  float waitAtWaypointTime = 1;
  bool loop = true;

  Ref<Transform> _transform;
  int32_t _myWaypointIndex = 0;
  float _moveTime = 0;
  bool _moving = true;

  static void Describe(Fields<PlatformMover>& f);

  void Start() override;
  void Update() override;
  void Dump(DumpWriter& out) const override;

 private:
  void Movement();
};

// Vector3.MoveTowards: from `current` towards `target` by at most `maxStep`, never past it.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxStep);

}  // namespace bv
