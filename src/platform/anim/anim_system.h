// Advances every enabled animator once per frame, after LateUpdate, in the order they were enabled.
#pragma once

#include <vector>

#include "platform/core/engine.h"

namespace bv {

class Animator;

class AnimationSystem : public EngineSystem {
 public:
  explicit AnimationSystem(Engine& engine) : engine_(engine) {}
  // The engine's system, added on first use.
  static AnimationSystem& Of(Engine& e);

  void Add(Animator& a);
  void Remove(Animator& a);
  void LateFrame() override;
  size_t count() const { return animators_.size(); }

 private:
  Engine& engine_;
  std::vector<Ref<Animator>> animators_;
  bool advancing_ = false;
};

}  // namespace bv
