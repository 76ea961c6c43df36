/*
 * Enters the duel's behaviour types in the registry of the engine it is given.
 */
#include "sequence/register.h"

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "sequence/duel_lobby.h"
#include "sequence/duel_session.h"
#include "sequence/player_info.h"
#include "sequence/player_manager.h"
#include "sequence/player_movement_controller.h"
#include "sequence/resource_controller.h"
#include "sequence/single_wave_manager.h"

namespace bv {

void RegisterSequence(Engine& engine) {
  Registry& registry = engine.registry();
  // The duel's types sit in two namespaces: the token's record and game are in Assets::Scripts,
  // while the movement, pick-up, wave, session and lobby types are directly in bv.
  registry.Register<Assets::Scripts::PlayerInfo>();
  registry.Register<Assets::Scripts::PlayerManager>();
  registry.Register<PlayerMovementController>();
  registry.Register<ResourceController>();
  registry.Register<SingleWaveManager>();
  registry.Register<DuelSession>();
  registry.Register<DuelEntry>();
  registry.Register<DuelLobby>();
}

}  // namespace bv
