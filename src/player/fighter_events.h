// What the fighter tells the match it fights in, and the one thing it asks of it. The match installs
// its handler on the engine; without one (a fighter outside a match) nothing is credited, no death
// screen runs and a respawning fighter stays where it is.
#pragma once

#include <memory>
#include <optional>

#include "platform/core/engine.h"
#include "platform/net/value.h"

namespace bv {

class FighterEvents {
 public:
  virtual ~FighterEvents() = default;
  // A hit took a fighter's last health: one kill for the player who dealt it.
  virtual void KillCredited(PlayerRef killer) = 0;
  // On every client, once per kill: `killer` defeated `victim`; ownFighter when the victim's fighter
  // is this player's own.
  virtual void Defeated(PlayerRef /*killer*/, PlayerRef /*victim*/, bool /*ownFighter*/) {}
  // This client's fighter died: one death for its player.
  virtual void DeathCredited(PlayerRef player) = 0;
  // This client's fighter is down: the death screen runs on the fighter's own object.
  virtual void OwnFighterDown(Behaviour& fighter) = 0;
  // Where a respawning fighter goes; none leaves it where it is.
  virtual std::optional<Vec2> RespawnPoint() = 0;

  // The handler installed on this engine, or null.
  static FighterEvents* Of(Engine& engine);
  static void Install(Engine& engine, std::unique_ptr<FighterEvents> events);
};

}  // namespace bv
