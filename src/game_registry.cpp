#include "game_registry.h"

#include "audio/audio_effek.h"
#include "audio/audio_manager.h"
#include "audio/sound_controller.h"
#include "lobby/road_registry.h"
#include "match/match_registry.h"
#include "platform/audio/audio.h"
#include "platform/core/builtin.h"
#include "platform/physics/physics.h"
#include "platform/ui/presentation.h"
#include "progress/game_control.h"

namespace bv {

void InstallGame(Engine& engine) {
  InstallPhysics(engine);
  InstallPresentation(engine);
  RegisterBuiltinBehaviours(engine.registry());
  engine.registry().Register<AudioSource>();
  RegisterRoadIntoMatch(engine.registry());
  RegisterMatch(engine.registry());
  engine.registry().Register<GameControl>();
  engine.registry().Register<AudioManager>();
  engine.registry().Register<AudioEffek>();
  engine.registry().Register<SoundController>();
}

}  // namespace bv
