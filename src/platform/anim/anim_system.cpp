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
  if (!advancing_) {
    std::erase_if(animators_, [&a](const Ref<Animator>& r) { return !r || r == &a; });
    return;
  }
  for (auto& r : animators_)
    if (r == &a) r = nullptr;
}

void AnimationSystem::LateFrame() {
  const Time& t = engine_.time();
  // Events may enable or disable animators: those enabled wait for the next frame, those disabled
  // leave their place empty until the pass ends.
  advancing_ = true;
  for (size_t i = 0, n = animators_.size(); i < n; ++i) {
    Animator* a = animators_[i].get();
    if (!a || !a->isActiveAndEnabled() || a->destroyPending()) continue;
    a->Advance(a->unscaledTime ? t.unscaledDeltaTime : t.deltaTime);
  }
  advancing_ = false;
  std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
}

}  // namespace bv
