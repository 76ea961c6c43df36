#include "game_registry.h"

#include "audio/register.h"
#include "combat/register.h"
#include "frontend/register.h"
#include "level/register.h"
#include "lobby/register.h"
#include "match/register.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/net/client.h"
#include "platform/physics/builtin.h"
#include "platform/physics/physics.h"
#include "platform/render/render_system.h"
#include "platform/services/services.h"
#include "platform/ui/presentation.h"
#include "player/register.h"
#include "progress/pref_keys.h"
#include "progress/register.h"
#include "sequence/register.h"

namespace bv {

void InstallGame(Engine& engine) {
  InstallPhysics(engine);
  InstallNetwork(engine);
  InstallPresentation(engine);
  InstallServices(engine);
  InstallAnimation(engine);
  RegisterBuiltinBehaviours(engine.registry());
  // A body that is not static may move its renderers at any moment.
  RenderSystem::Of(engine)->SetMayMove([](const GameObject& g) {
    const Rigidbody2D* body = g.GetComponentInParent<Rigidbody2D>();
    return body && body->type() != BodyType::Static;
  });
  engine.registry().Register<AudioSource>();
  // Each game folder registers its own behaviours and hooks.
  RegisterFrontend(engine);
  RegisterLobby(engine);
  RegisterCombat(engine);
  RegisterLevel(engine);
  RegisterMatch(engine);
  RegisterProgress(engine);
  RegisterAudio(engine);
  RegisterPlayer(engine);
  RegisterSequence(engine);
  // The player's volume holds from the first screen on, not only once a level's menu starts.
  if (engine.prefs().HasKey(kPrefVolume)) {
    float v = engine.prefs().GetFloat(kPrefVolume, 1);
    AudioOf(engine).SetListenerVolume(v >= 0 && v <= 1 ? v : 1);
  }
}

}  // namespace bv
