/*
 * Adds the front end's behaviour types to the engine's registry in one call, made by InstallGame
 * during setup. It creates no objects; it only makes the types known.
 */
#include "frontend/register.h"

#include "frontend/ad_hosts.h"
#include "frontend/animate_controller.h"
#include "frontend/back_keys.h"
#include "frontend/game_controller_example.h"
#include "frontend/highscores.h"
#include "frontend/home_manager.h"
#include "frontend/indicator_panel.h"
#include "frontend/openweb.h"
#include "frontend/scale_width_camera.h"
#include "frontend/sharean.h"
#include "frontend/show_ban_top.h"
#include "frontend/splash_screen.h"
#include "platform/core/engine.h"

namespace bv {

// A new front-end behaviour needs its own line here as well as its include above.
void RegisterFrontend(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<SplashScreen>();
  r.Register<AnimateController>();
  r.Register<HomeManager>();
  // Services: sharing, links, ads and push.
  r.Register<Sharean>();
  r.Register<openweb>();
  r.Register<ShowBanTop>();
  r.Register<GameControllerExample>();
  r.Register<BannerAdHost>();
  r.Register<InterstitialAdHost>();
  r.Register<AdTestPanel>();
  // Screen helpers and the leaderboard panel.
  r.Register<ScaleWidthCamera>();
  r.Register<IndicatorPanel>();
  // IndicatorPanel looks for this component on every arrow it instantiates, so the two types
  // belong together.
  r.Register<ElementIndicator>();
  r.Register<Backandquit>();
  r.Register<quit>();
  r.Register<Highscores>();
  r.Register<DisplayHighscores>();
}

}  // namespace bv
