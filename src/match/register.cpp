#include "match/register.h"

#include "match/game_manager.h"
#include "match/match_events.h"
#include "match/menu_manager.h"
#include "match/supply.h"
#include "match/supply_manager.h"
#include "match/ui_manager.h"
#include "platform/core/engine.h"

namespace bv {

void RegisterMatch(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<GameManager>();
  r.Register<showscore>();
  r.Register<Supply>();
  r.Register<SupplyManager>();
  r.Register<MenuManager>();
  r.Register<UIManager>();
  InstallMatchEvents(engine);
}

}  // namespace bv
