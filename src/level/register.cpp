/*
 * Makes the level's behaviour types known to the engine's registry, then installs the rules for
 * level maps on the same engine.
 */
#include "level/register.h"

#include "level/bullet.h"
#include "level/guider.h"
#include "level/hazards.h"
#include "level/homing_missile.h"
#include "level/level_flow.h"
#include "level/level_flow_panel.h"
#include "level/level_map.h"
#include "level/level_music.h"
#include "level/specialkentut.h"
#include "platform/core/engine.h"

namespace bv {

void RegisterLevel(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<Bullet>();
  r.Register<BulletStatic>();
  r.Register<BulletStatic1>();
  r.Register<BulletStatic2>();
  r.Register<BulletNew>();
  r.Register<BulletCannon>();
  r.Register<homingMissile>();
  r.Register<specialkentut>();
  r.Register<scenechanger>();
  r.Register<PindahLevel>();
  r.Register<finishanim>();
  r.Register<menupenyala>();
  // Hazard types are not listed here: they are added as a group through the same registry, so a
  // new hazard belongs in RegisterHazards.
  RegisterHazards(r);
  r.Register<LevelMusic>();
  r.Register<guider>();
  InstallLevelMapRules(engine);
}

}  // namespace bv
