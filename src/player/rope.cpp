/*
 * Throws, shortens and lets go of a rope made of a distance joint and a line. The free functions
 * keep no state and work on the joint and line passed in. grapplinghook drives them: Start
 * releases, and each Update reels in, then attaches, follows or releases as E goes down, stays
 * down or comes up.
 */
#include "player/rope.h"

#include <cmath>

#include "platform/render/camera.h"

namespace bv {

bool AttachRope(Vec3 from, Vec3 target, float distance, LayerMask mask, DistanceJoint2D* joint,
                LineRenderer* line, RaycastHit2D& hit) {
  Vec2 pos{from.x, from.y};
  hit = Physics2D::Raycast(pos, {target.x - pos.x, target.y - pos.y}, distance, mask);
  if (!hit || !joint) return false;
  GameObject& other = hit.collider->gameObject();
  auto* rb = other.GetComponent<Rigidbody2D>();
  if (!rb) return false;
  Vec3 op = other.transform().position();
  Vec3 os = other.transform().localScale();
  joint->SetEnabled(true);
  // The anchor is relative to the hit object, so the offset is divided by its scale: a hit at x 5
  // on an object at x 2 with scale 2 gives 1.5. A zero scale divides by 1 instead.
  joint->connectedAnchor = {(hit.point.x - op.x) / (os.x != 0 ? os.x : 1),
                            (hit.point.y - op.y) / (os.y != 0 ? os.y : 1)};
  joint->connectedBody = rb;
  // Starts at the present span, 5 for offsets of 3 and 4, so attaching alone does not shorten the
  // rope.
  joint->distance = std::hypot(pos.x - hit.point.x, pos.y - hit.point.y);
  if (line) {
    line->SetEnabled(true);
    line->SetPositionCount(2);
    line->SetPosition(0, from);
    line->SetPosition(1, {hit.point.x, hit.point.y, 0});
  }
  return true;
}

void ReleaseRope(DistanceJoint2D* joint, LineRenderer* line) {
  if (joint) joint->SetEnabled(false);
  if (line) line->SetEnabled(false);
}

void ReelRope(DistanceJoint2D* joint, float limit, float step) {
  // The last step may pass the limit: 0.51 with limit 0.5 and step 0.02 ends at 0.49 and then
  // stays.
  if (joint && joint->distance > limit) joint->distance -= step;
}

void grapplinghook::Describe(Fields<grapplinghook>& f) {
  f.Field("line", &grapplinghook::line)
      .Field("distance", &grapplinghook::distance)
      .Field("mask", &grapplinghook::mask)
      .Field("step", &grapplinghook::step);
}

void grapplinghook::Start() {
  joint = GetComponent<DistanceJoint2D>();
  if (!line) line = GetComponent<LineRenderer>();
  ReleaseRope(joint.get(), line.get());
}

void grapplinghook::Update() {
  ReelRope(joint.get(), 0.5f, step);
  const Input& in = engine().input();
  if (in.GetKeyDown("E")) {
    Vec2 p = in.pointerPosition();
    Camera* cam = Camera::main();
    // Without a main camera the pointer's screen position is used as the world position.
    Vec3 w = cam ? cam->ScreenToWorldPoint({p.x, p.y, 0}) : Vec3{p.x, p.y, 0};
    targetPos = {w.x, w.y, 0};
    if (AttachRope(transform().position(), targetPos, distance, mask, joint.get(), line.get(), hit))
      LogInfo("grapplinghook: connected anchor " + std::to_string(joint->connectedAnchor.x) + ", " +
              std::to_string(joint->connectedAnchor.y));
  }
  if (in.GetKey("E") && line) line->SetPosition(0, transform().position());
  if (in.GetKeyUp("E")) ReleaseRope(joint.get(), line.get());
}

}  // namespace bv
