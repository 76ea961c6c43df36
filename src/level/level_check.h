// The designer's check of a level map: from the spawn points, with the fighter's jump and reach,
// every skill pick-up, point pick-up and the finish line can be reached; no spawn or drop point sits
// inside a solid; no spawn point sits in or next to a hazard; no pick-up, trap, cannon, crystal,
// barrel or rock chute is buried in a solid, and traps, cannons, crystals, trees, breakable walls and the
// finish stand on a surface. Shared by the level tests and the tool behind scripts/check-levels.
//
// How the map is read:
//   - solids are Ground, Wall, Ceiling, PlatformWood, PlatformStone, Crate, SwitchBox and
//     BreakableWall; the top of each is a surface the fighter stands on, except a breakable wall's
//     (it may already be rubble). Walls do not block a path in this check, so a breakable wall on the
//     way changes nothing but the inside-a-solid test;
//   - a moving platform (PlatformMover on the template's root) is a surface at every unit of its way
//     between its points, and those surfaces are linked both ways: riding it carries the fighter;
//   - a hidden platform (RevealPlatform) is a surface: it shows itself as soon as the fighter is in
//     its area, before the fighter lands on it;
//   - one surface leads to another when the rise is at most the jump and the gap at most the reach,
//     or, dropping down, when the gap is at most the reach plus the square root of the drop;
//   - hazards are traps (ranjau on the root) and strips tagged "Ranjau..." (their trigger area and one
//     unit around it), cannons (their range) and rock chutes (the column below them). A floor under an
//     instant-death strip ("Ranjau", e.g. DeathPit) is no floor: the fighter dies before it stands.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bv {

class Engine;

// What the fighter can cover, in world units: the height of its jump and the gap it crosses.
struct FighterReach {
  double jump = 0;
  double reach = 0;
};

struct LevelCheckResult {
  std::vector<std::string> findings;  // each names the object; empty when the level passes
  int spawns = 0, drops = 0, targets = 0, surfaces = 0;
};

// Checks the map (the editor's JSON) of the scene `level`; `file` names it in the findings. A map
// the loader refuses gives the loader's reasons as findings.
LevelCheckResult CheckLevelLayout(Engine& engine, const std::string& level, const std::string& file,
                                  const nlohmann::json& map, const FighterReach& fighter);

}  // namespace bv
