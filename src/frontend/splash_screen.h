// The first scene: a tap plays the click and moves on to the scene named in `scene`.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace bv {

class SplashScreen : public Behaviour {
  BV_BEHAVIOUR(SplashScreen)
 public:
  std::string scene;

  static void Describe(Fields<SplashScreen>& f);

  // Bound to the splash screen's full-screen tap control.
  void TapToStart();
};

}  // namespace bv
