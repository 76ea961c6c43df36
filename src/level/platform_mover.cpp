/*
 * Moves one platform object along its waypoint list. Update holds back until the rest time is
 * over, then Movement takes a step towards the current waypoint; on arrival it advances the index
 * and sets the next departure time. Start has to run first, since it caches the transform that
 * Movement needs.
 */
#include "level/platform_mover.h"

#include <cmath>

#include "platform/core/dump.h"
#include "platform/core/log.h"

namespace bv {

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxStep) {
  Vec3 d{target.x - current.x, target.y - current.y, target.z - current.z};
  float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Returning the target itself gives an exact arrival, which Movement tests with ==. The zero
  // check keeps the division below from seeing a distance of 0. From x 0 to 10 with a step of 4
  // the results are 4, 8 and 10.
  if (dist <= maxStep || dist == 0) return target;
  float k = maxStep / dist;
  return {current.x + d.x * k, current.y + d.y * k, current.z + d.z * k};
}

void PlatformMover::Describe(Fields<PlatformMover>& f) {
  f.Field("platform", &PlatformMover::platform)
      .Field("myWaypoints", &PlatformMover::myWaypoints)
      .Field("moveSpeed", &PlatformMover::moveSpeed)
      .Field("waitAtWaypointTime", &PlatformMover::waitAtWaypointTime)
      .Field("loop", &PlatformMover::loop);
}

void PlatformMover::Start() {
  _transform = platform ? &platform->transform() : nullptr;
  _moving = true;
  _moveTime = 0;
  if (!platform) LogWarning("PlatformMover " + gameObject().Path() + ": no platform to move");
  // A point missing from the list would stop the platform for good; it is left out instead.
  size_t before = myWaypoints.size();
  std::erase_if(myWaypoints, [](const Ref<GameObject>& w) { return !w; });
  if (myWaypoints.size() != before)
    LogWarning("PlatformMover " + gameObject().Path() + ": missing waypoints left out");
}

void PlatformMover::Update() {
  if (engine().time().time >= _moveTime) Movement();
}

void PlatformMover::Movement() {
  if (myWaypoints.empty() || !_moving || !_transform) return;
  if (_myWaypointIndex < 0 || _myWaypointIndex >= static_cast<int32_t>(myWaypoints.size()))
    _myWaypointIndex = 0;
  Vec3 target = myWaypoints[static_cast<size_t>(_myWaypointIndex)]->transform().position();
  Vec3 now = MoveTowards(_transform->position(), target, moveSpeed * engine().time().deltaTime);
  _transform->SetPosition(now);
  if (now.x == target.x && now.y == target.y && now.z == target.z) {
    ++_myWaypointIndex;
    // With a wait of 1, an arrival at time 12 holds the platform until 13.
    _moveTime = static_cast<float>(engine().time().time) + waitAtWaypointTime;
  }
  if (_myWaypointIndex >= static_cast<int32_t>(myWaypoints.size())) {
    if (loop)
      _myWaypointIndex = 0;
    else
      _moving = false;
  }
}

void PlatformMover::Dump(DumpWriter& out) const {
  out.Set("waypoint", _myWaypointIndex).Set("moving", _moving);
}

}  // namespace bv
