#include "game_registry.h"

#include "audio/audio_effek.h"
#include "audio/audio_manager.h"
#include "audio/sound_controller.h"
#include "level/bullet.h"
#include "lobby/road_registry.h"
#include "match/match_registry.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/builtin.h"
#include "platform/net/client.h"
#include "platform/physics/physics.h"
#include "platform/services/services.h"
#include "platform/ui/presentation.h"
#include "player/player_controller.h"
#include "progress/game_control.h"
#include "sequence/register.h"

namespace bv {

void InstallGame(Engine& engine) {
  InstallPhysics(engine);
  InstallNetwork(engine);
  InstallPresentation(engine);
  InstallServices(engine);
  InstallAnimation(engine);
  RegisterBuiltinBehaviours(engine.registry());
  engine.registry().Register<AudioSource>();
  RegisterRoadIntoMatch(engine.registry());
  RegisterMatch(engine.registry());
  engine.registry().Register<GameControl>();
  engine.registry().Register<AudioManager>();
  engine.registry().Register<AudioEffek>();
  engine.registry().Register<SoundController>();
  RegisterProjectiles(engine.registry());
  RegisterPlayer(engine.registry());
  RegisterSequence(engine.registry());
}

}  // namespace bv
