/*
 * Blends two stick poses field by field, so a joint added to StickPose needs its own line here or
 * the result keeps that joint's default.
 */
#include "platform/render/pose.h"

namespace bv {

StickPose StickPose::Lerp(const StickPose& a, const StickPose& b, float t) {
  // Blends plain numbers without wrapping: halfway from 170 to -170 is 0, not 180.
  auto l = [t](float x, float y) { return x + (y - x) * t; };
  StickPose p;
  p.hips = Vec2::Lerp(a.hips, b.hips, t);
  p.torso = l(a.torso, b.torso);
  p.head = l(a.head, b.head);
  p.upperArmL = l(a.upperArmL, b.upperArmL);
  p.lowerArmL = l(a.lowerArmL, b.lowerArmL);
  p.upperArmR = l(a.upperArmR, b.upperArmR);
  p.lowerArmR = l(a.lowerArmR, b.lowerArmR);
  p.upperLegL = l(a.upperLegL, b.upperLegL);
  p.lowerLegL = l(a.lowerLegL, b.lowerLegL);
  p.upperLegR = l(a.upperLegR, b.upperLegR);
  p.lowerLegR = l(a.lowerLegR, b.lowerLegR);
  return p;
}

}  // namespace bv
