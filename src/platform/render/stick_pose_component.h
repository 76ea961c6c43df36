// The pose of a stick figure as a component: the animator writes it, the body renderer on the same
// object draws it. Game code may set it too (a frozen pose, a test scene).
#pragma once

#include "platform/core/engine.h"
#include "platform/render/pose.h"

namespace bv {

class StickFigurePose : public Behaviour {
  BV_BEHAVIOUR(StickFigurePose)
 public:
  StickPose pose;

  static void Describe(Fields<StickFigurePose>& f) { f.Field("pose", &StickFigurePose::pose); }
  void Dump(DumpWriter& out) const override;
};

}  // namespace bv
