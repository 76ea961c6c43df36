#include "platform/anim/anim_system.h"

#include <algorithm>

#include "platform/anim/animator.h"

namespace bv {

AnimationSystem& AnimationSystem::Of(Engine& e) {
  if (auto* s = e.GetSystem<AnimationSystem>()) return *s;
  return e.AddSystem(std::make_unique<AnimationSystem>(e));
}

void AnimationSystem::Add(Animator& a) {
  for (auto& r : animators_)
    if (r == &a) return;
  animators_.push_back(&a);
}

void AnimationSystem::Remove(Animator& a) {
  std::erase_if(animators_, [&a](const Ref<Animator>& r) { return !r || r == &a; });
}

void AnimationSystem::LateFrame() {
  const Time& t = engine_.time();
  running_ = animators_;  // events may enable or disable animators
  for (auto& r : running_) {
    Animator* a = r.get();
    if (!a || !a->isActiveAndEnabled() || a->destroyPending()) continue;
    a->Advance(a->unscaledTime ? t.unscaledDeltaTime : t.deltaTime);
  }
  running_.clear();
  std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
}

}  // namespace bv
