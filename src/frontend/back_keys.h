// The back key (Escape, the phone's back button): on release, Backandquit goes back to a scene
// and quit ends the game.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace bv {

class Backandquit : public Behaviour {
  BV_BEHAVIOUR(Backandquit)
 public:
  std::string stringBack;  // the scene to go back to
  static void Describe(Fields<Backandquit>& f);
  void Update() override;
};

class quit : public Behaviour {
  BV_BEHAVIOUR(quit)
 public:
  static void Describe(Fields<quit>&) {}
  void Update() override;
};

}  // namespace bv
