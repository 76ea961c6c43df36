// The process-wide animation utility: timed scale, move and spin routines. The caller starts a
// routine on an object of its own choice, so the routine ends with that object.
//
//   StartRoutine(AnimateController::Instance()->AnimateLocalScale(tr, {1, 1, 0}, {1, 0.98f, 0}, 0.5f, 0));
#pragma once

#include "platform/core/engine.h"

namespace bv {

class AnimateController : public Behaviour {
  BV_BEHAVIOUR(AnimateController)
 public:
  // The utility of the running engine, or null.
  static AnimateController* Instance();

  // The first copy becomes the instance and survives scene loads; a later copy destroys its object.
  void Awake() override;
  void OnDestroy() override;

  // Waits delay, then scales tr linearly from fromSize to toSize over duration; ends on toSize.
  static Routine AnimateLocalScale(Ref<Transform> tr, Vec3 fromSize, Vec3 toSize, float duration,
                                   float delay);
  // Moves tr linearly from fromPos to toPos over duration; ends on toPos.
  static Routine AnimateLocalLinearMovement(Ref<Transform> tr, Vec3 fromPos, Vec3 toPos, float duration);
  // Turns tr about z by rotateSpeed degrees per second, forever.
  static Routine AnimateLinearInfiniteRotation(Ref<Transform> tr, float rotateSpeed);
};

}  // namespace bv
