// The pose of a stick figure: joint angles in degrees (0 = hanging straight down for limbs,
// upright for torso and head) and an offset of the hips from the object's origin.
// Positive angles turn counter-clockwise, so a limb swings forward for a fighter facing right.
// Arms and the head hang from the torso, lower limbs from their upper limbs; legs hang from the
// hips and do not follow the torso's lean. "L" is the far side, "R" the near side.
#pragma once

#include "platform/core/fields.h"

namespace bv {

struct StickPose {
  Vec2 hips{0, 0};
  float torso = 0;
  float head = 0;
  float upperArmL = 20, lowerArmL = 10;
  float upperArmR = -20, lowerArmR = -10;
  float upperLegL = 10, lowerLegL = 0;
  float upperLegR = -10, lowerLegR = 0;

  static void Describe(Fields<StickPose>& f) {
    f.Field("hips", &StickPose::hips)
        .Field("torso", &StickPose::torso)
        .Field("head", &StickPose::head)
        .Field("upperArmL", &StickPose::upperArmL)
        .Field("lowerArmL", &StickPose::lowerArmL)
        .Field("upperArmR", &StickPose::upperArmR)
        .Field("lowerArmR", &StickPose::lowerArmR)
        .Field("upperLegL", &StickPose::upperLegL)
        .Field("lowerLegL", &StickPose::lowerLegL)
        .Field("upperLegR", &StickPose::upperLegR)
        .Field("lowerLegR", &StickPose::lowerLegR);
  }
  // Every angle and the hip offset blended from a to b.
  static StickPose Lerp(const StickPose& a, const StickPose& b, float t);
};

}  // namespace bv
