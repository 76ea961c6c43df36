#include "game_registry.h"

#include "platform/audio/audio.h"
#include "platform/core/builtin.h"
#include "platform/physics/physics.h"

namespace bv {

void InstallGame(Engine& engine) {
  InstallPhysics(engine);
  RegisterBuiltinBehaviours(engine.registry());
  engine.registry().Register<AudioSource>();
}

}  // namespace bv
