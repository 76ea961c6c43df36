// Removes a networked one-shot sound object once its sound has finished. Only the owning client
// removes it (for every client); the others leave it alone.
#pragma once

#include "platform/core/engine.h"

namespace bv {

class SoundController : public Behaviour {
  BV_BEHAVIOUR(SoundController)
 public:
  void Update() override;
};

}  // namespace bv
