/*
 * Holds the single animation object and the routines that move transforms over time. The scale and
 * move routines share Linear, which steps a value by the frame time and writes it through a small
 * setter. The routines are static and use no instance state, so they can also be awaited directly.
 */
#include "frontend/animate_controller.h"

namespace bv {
namespace {
struct AnimateControllerStatics {
  Ref<AnimateController> instance;
};

// One linear step per frame from `from` to `to`; `set` writes the value. Ends exactly on `to`.
template <class Set>
Routine Linear(Ref<Transform> tr, Vec3 from, Vec3 to, float duration, Set set) {
  if (!tr) co_return;
  set(*tr, from);
  float elapsed = 0;
  while (elapsed < duration) {
    // Time is added before the first wait, so the first step falls in the starting frame. With
    // duration 0.5 and frames of 0.2 s, the fractions are 0.4, 0.8 and then 1.2, clamped to 1. A
    // duration of zero skips the loop and goes straight to the end value.
    elapsed += Engine::Current().time().deltaTime;
    set(*tr, Vec3::Lerp(from, to, Clamp01(elapsed / duration)));
    co_await NextFrame{};
    if (!tr) co_return;  // the animated object went away
  }
  set(*tr, to);
}
}  // namespace

AnimateController* AnimateController::Instance() {
  Engine* e = Engine::TryCurrent();
  return e ? e->Statics<AnimateControllerStatics>().instance.get() : nullptr;
}

void AnimateController::Awake() {
  auto& slot = engine().Statics<AnimateControllerStatics>().instance;
  if (slot && slot.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  slot = this;
  engine().DontDestroyOnLoad(&gameObject());
}

void AnimateController::OnDestroy() {
  auto& slot = engine().Statics<AnimateControllerStatics>().instance;
  // A later copy being destroyed must leave the first copy's slot alone.
  if (slot.get() == this) slot = nullptr;
}

Routine AnimateController::AnimateLocalScale(Ref<Transform> tr, Vec3 fromSize, Vec3 toSize, float duration,
                                             float delay) {
  if (delay > 0) co_await WaitForSeconds{delay};
  co_await Linear(tr, fromSize, toSize, duration, [](Transform& t, Vec3 v) { t.SetLocalScale(v); });
}

Routine AnimateController::AnimateLocalLinearMovement(Ref<Transform> tr, Vec3 fromPos, Vec3 toPos,
                                                      float duration) {
  co_await Linear(tr, fromPos, toPos, duration, [](Transform& t, Vec3 v) { t.SetLocalPosition(v); });
}

Routine AnimateController::AnimateLinearInfiniteRotation(Ref<Transform> tr, float rotateSpeed) {
  while (tr) {
    // Scaling by the frame time keeps the speed independent of frame rate: 90 degrees per second
    // over 0.02 s adds 1.8 degrees.
    tr->SetLocalRotation(tr->localRotation() + rotateSpeed * Engine::Current().time().deltaTime);
    co_await NextFrame{};
  }
}

}  // namespace bv
