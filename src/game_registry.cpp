#include "game_registry.h"

#include "platform/audio/audio.h"
#include "platform/core/builtin.h"
#include "platform/physics/physics.h"
#include "platform/ui/presentation.h"

namespace bv {

void InstallGame(Engine& engine) {
  InstallPhysics(engine);
  InstallPresentation(engine);
  RegisterBuiltinBehaviours(engine.registry());
  engine.registry().Register<AudioSource>();
}

}  // namespace bv
