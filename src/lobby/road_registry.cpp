/*
 * Fills the registry it is handed with the types from the start screens through level flow to the
 * lobby. Its lobby part repeats RegisterLobby without RoomBotsSetting, ServerList and
 * ServerRowController, so compare both lists when changing either.
 */
#include "lobby/road_registry.h"

#include "frontend/animate_controller.h"
#include "frontend/home_manager.h"
#include "frontend/splash_screen.h"
#include "level/level_flow.h"
#include "level/level_flow_panel.h"
#include "lobby/connection_status.h"
#include "lobby/level_notice.h"
#include "lobby/lobby_controller.h"

namespace bv {

void RegisterRoadIntoMatch(Registry& registry) {
  registry.Register<SplashScreen>();
  registry.Register<AnimateController>();
  registry.Register<scenechanger>();
  registry.Register<PindahLevel>();
  registry.Register<finishanim>();
  registry.Register<HomeManager>();
  registry.Register<menupenyala>();
  registry.Register<ceklevelbrapa>();
  registry.Register<masihbelum>();
  registry.Register<LobbyController>();
  registry.Register<RoomToJoinController>();
  registry.Register<ShowStatus>();
  registry.Register<GameConnect>();
}

}  // namespace bv
