/*
 * Sets up a match on an engine: registers its behaviour types, installs the handler for fighter
 * events and gives the progress code a function that plays a sound by name.
 */
#include "match/register.h"

#include "audio/audio_manager.h"
#include "match/bot_controller.h"
#include "match/game_manager.h"
#include "match/kill_feed.h"
#include "match/match_events.h"
#include "match/menu_manager.h"
#include "match/room_bots.h"
#include "match/skill_views.h"
#include "match/supply.h"
#include "match/supply_manager.h"
#include "match/ui_manager.h"
#include "platform/core/engine.h"
#include "progress/progress_sounds.h"

namespace bv {

void RegisterMatch(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<GameManager>();
  r.Register<BotController>();
  r.Register<RoomBots>();
  r.Register<showscore>();
  r.Register<Supply>();
  r.Register<SupplyManager>();
  r.Register<MenuManager>();
  r.Register<UIManager>();
  r.Register<KillFeed>();
  r.Register<SkillPickupLook>();
  r.Register<SkillButtonLook>();
  r.Register<KeyHints>();
  InstallMatchEvents(engine);
  // The progress behaviours play their sounds through the sound table.
  ProgressSounds::Install(engine, [](std::string_view name) {
    // The sound table is looked up at each sound and not captured at installation, so it may be
    // created later; a sound asked for while there is none is skipped.
    if (auto* audio = AudioManager::instance()) audio->PlaySound(name);
  });
}

}  // namespace bv
