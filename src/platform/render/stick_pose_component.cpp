/*
 * Writes the pose's hips, torso and upperArmR to a dump, nothing else.
 */
#include "platform/render/stick_pose_component.h"

#include "platform/core/dump.h"

namespace bv {

void StickFigurePose::Dump(DumpWriter& out) const {
  out.Set("hips", pose.hips).Set("torso", pose.torso).Set("upperArmR", pose.upperArmR);
}

}  // namespace bv
