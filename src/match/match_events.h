// The match's answer to the fighter's events: kills and deaths go to the per-player counters of the
// scene's match manager, the death screen is the screen manager's, respawns go to a spawn point.
#pragma once

namespace bv {

class Engine;

void InstallMatchEvents(Engine& engine);

}  // namespace bv
