/*
 * Puts PlayerController, grapplinghook and FighterLook into the component registry of the engine
 * it is given.
 */
#include "player/register.h"

#include "platform/core/engine.h"
#include "player/fighter_look.h"
#include "player/player_controller.h"
#include "player/rope.h"

namespace bv {

void RegisterPlayer(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<PlayerController>();
  r.Register<grapplinghook>();
  r.Register<FighterLook>();
}

}  // namespace bv
