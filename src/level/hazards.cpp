/*
 * Enters the behaviour types of the level's hazards and moving parts in the registry it is given,
 * one call per type. The includes bring in the class definitions that the template arguments name.
 */
#include "level/hazards.h"

#include "level/breakable.h"
#include "level/cannon.h"
#include "level/launcher.h"
#include "level/platform_mover.h"
#include "level/pushed_prop.h"
#include "level/ranjau.h"
#include "level/reveal_area.h"
#include "level/timed_removal.h"

namespace bv {

void RegisterHazards(Registry& registry) {
  registry.Register<cannon>();
  registry.Register<ranjau>();
  registry.Register<ubahbox>();
  registry.Register<breakableobject>();
  registry.Register<PlatformMover>();
  registry.Register<scriptutkmenampakan>();
  registry.Register<platformpolaeh>();
  registry.Register<adforce>();
  registry.Register<luncurkan>();
  registry.Register<DestroyByTime>();
  registry.Register<DestroyGameObject>();
  registry.Register<roperatio>();
}

}  // namespace bv
