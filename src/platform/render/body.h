// The stick-figure body drawn from a StickPose (written by the animator). Facing right at a
// positive x scale; the "L" limbs are the far side and drawn darker behind the body.
#pragma once

#include "platform/render/pose.h"
#include "platform/render/renderer.h"

namespace bv {

struct StickJoints {
  Vec2 hips, neck, head;
  Vec2 elbowL, handL, elbowR, handR;
  Vec2 kneeL, footL, kneeR, footR;
};

class BodyRenderer : public Renderer2D {
  BV_BEHAVIOUR(BodyRenderer)
 public:
  StickPose pose;
  Color outlineColor{0.09f, 0.09f, 0.13f, 1};
  Color accentColor{0.98f, 0.98f, 0.98f, 1};  // the headband
  float thickness = 0.15f;
  float headRadius = 0.21f;
  float torsoLength = 0.5f;
  float upperArm = 0.3f, lowerArm = 0.28f;
  float upperLeg = 0.36f, lowerLeg = 0.36f;
  Vec2 hipsOffset{0, -0.08f};  // where the hips sit in the neutral pose
  float outline = 0.035f;
  static void Describe(Fields<BodyRenderer>& f);

  // Joint positions in local units for the current pose.
  StickJoints Joints() const;
  void Draw(DrawContext& ctx) override;
};

}  // namespace bv
