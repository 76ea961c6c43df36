/*
 * Adds the lobby's screens, settings and list rows to the engine's own registry, one call per
 * type; a behaviour new to the lobby gets its line here.
 */
#include "lobby/register.h"

#include "lobby/connection_status.h"
#include "lobby/level_notice.h"
#include "lobby/lobby_controller.h"
#include "lobby/room_bots_setting.h"
#include "lobby/server_list.h"
#include "platform/core/engine.h"

namespace bv {

void RegisterLobby(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<ceklevelbrapa>();
  r.Register<masihbelum>();
  r.Register<LobbyController>();
  r.Register<RoomBotsSetting>();
  r.Register<RoomToJoinController>();
  r.Register<ShowStatus>();
  r.Register<GameConnect>();
  r.Register<ServerList>();
  r.Register<ServerRowController>();
}

}  // namespace bv
