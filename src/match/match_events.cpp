/*
 * Passes a fighter's events on to the managers of the current scene: counts to GameManager, lines
 * to KillFeed, screens to UIManager. The class keeps no state, and an event whose manager is
 * absent is dropped without a log line.
 */
#include "match/match_events.h"

#include "match/game_manager.h"
#include "match/kill_feed.h"
#include "match/ui_manager.h"
#include "player/fighter_events.h"

namespace bv {
namespace {

// Asks for the scene's managers at each event: they come and go with the level scenes.
class MatchEvents final : public FighterEvents {
 public:
  void KillCredited(PlayerRef killer) override {
    if (GameManager* gm = GameManager::Instance()) gm->AddKill(killer, 1);
  }
  void Defeated(PlayerRef killer, PlayerRef victim, bool ownFighter) override {
    if (KillFeed* feed = KillFeed::Instance()) feed->Add(killer, victim);
    // The feed hears of every defeat reported here; the killer is shown on screen only when the
    // fighter that fell is this client's own.
    if (ownFighter)
      if (UIManager* ui = UIManager::Instance()) ui->ShowKiller(killer);
  }
  void DeathCredited(PlayerRef player) override {
    if (GameManager* gm = GameManager::Instance()) gm->AddDeath(player, 1);
  }
  void OwnFighterDown(Behaviour& fighter) override {
    // The UI manager supplies the routine, but it is started on the fighter.
    if (UIManager* ui = UIManager::Instance()) fighter.StartRoutine(ui->OnPlayerDie(), "OnPlayerDie");
  }
  std::optional<Vec2> RespawnPoint() override {
    if (GameManager* gm = GameManager::Instance()) return gm->GetPlayerSpawnPoint();
    // No value, rather than a point at the origin, tells the caller that no match manager was
    // there to choose one.
    return std::nullopt;
  }
};

}  // namespace

void InstallMatchEvents(Engine& engine) { FighterEvents::Install(engine, std::make_unique<MatchEvents>()); }

}  // namespace bv
