#include "progress/register.h"

#include "platform/core/engine.h"
#include "progress/game_control.h"

namespace bv {

void RegisterProgress(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<GameControl>();
}

}  // namespace bv
