/*
 * Registers six match behaviour types with the registry it is handed, and installs no event
 * handlers or sounds.
 */
#include "match/match_registry.h"

#include "match/game_manager.h"
#include "match/menu_manager.h"
#include "match/supply.h"
#include "match/supply_manager.h"
#include "match/ui_manager.h"

namespace bv {

void RegisterMatch(Registry& registry) {
  registry.Register<GameManager>();
  registry.Register<showscore>();
  registry.Register<Supply>();
  registry.Register<SupplyManager>();
  registry.Register<MenuManager>();
  registry.Register<UIManager>();
}

}  // namespace bv
