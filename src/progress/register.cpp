/*
 * Adds the progress behaviours to the engine's registry, one template call per type. Each call
 * needs the full class, so a new behaviour needs its header included above as well as its own line
 * in the function.
 */
#include "progress/register.h"

#include "platform/core/engine.h"
#include "progress/game_control.h"
#include "progress/match_buttons.h"
#include "progress/onscreen_controls.h"
#include "progress/pickups.h"
#include "progress/renderer_switch.h"
#include "progress/screen_panel.h"
#include "progress/settings_panels.h"
#include "progress/skill_bar.h"

namespace bv {

// Works on the registry of the engine it is given and keeps no state of its own.
void RegisterProgress(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<GameControl>();
  r.Register<jikadiamengenai>();
  r.Register<pointtoadd>();
  r.Register<apaapaanini>();
  r.Register<disablethisobj>();
  r.Register<cekdiawal>();
  r.Register<munculTdk>();
  r.Register<apakahbisa>();
  r.Register<showdontshowsettings>();
  r.Register<showdontshow>();
  r.Register<buttontiga>();
  r.Register<Cursornotifi>();
  r.Register<btncharge>();
  r.Register<kenainiakanback>();
  r.Register<OnScreenControls>();
  r.Register<ControlsModeSwitch>();
  r.Register<RendererSwitch>();
  r.Register<ScreenPanel>();
}

}  // namespace bv
