#include "frontend/register.h"

#include "frontend/animate_controller.h"
#include "frontend/home_manager.h"
#include "frontend/splash_screen.h"
#include "platform/core/engine.h"

namespace bv {

void RegisterFrontend(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<SplashScreen>();
  r.Register<AnimateController>();
  r.Register<HomeManager>();
}

}  // namespace bv
