// Plays a level's music cue from the sound table when the level starts (the map's `music`).
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace bv {

class LevelMusic : public Behaviour {
  BV_BEHAVIOUR(LevelMusic)
 public:
  std::string cue;

  static void Describe(Fields<LevelMusic>& f);

  void Start() override;
};

}  // namespace bv
