// Removes a networked one-shot sound object once its sound has finished. Only the owning client
// removes it (for every client); the others leave it alone.
#pragma once

#include <functional>

#include "platform/core/engine.h"

namespace bv {

class SoundController : public Behaviour {
  BV_BEHAVIOUR(SoundController)
 public:
  void Update() override;

  // How ownership is asked and how an object is removed from every client. The multiplayer layer
  // sets these per engine; unset, the object counts as this client's own and is destroyed here.
  struct Network {
    std::function<bool(GameObject&)> isMine;
    std::function<void(GameObject&)> destroyEverywhere;
  };
  static Network& network();
};

}  // namespace bv
