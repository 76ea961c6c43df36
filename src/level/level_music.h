// Fades to the level's music track when the level starts (the map's `music`, one track per theme;
// empty: silence).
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
