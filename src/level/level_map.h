// The game's rules for a level read from a map of the level editor: the map's theme (sky colours,
// backdrop template, music cue), camera bounds and the level that comes next, and the finish line
// that ends the level. The camera and the backdrop are built first, then the map's objects, then
// the match frame.
//
// Map properties: skyTop, skyBottom (colours), background (a template), music (a music cue, may be
// empty), cameraSize, cameraMinX, cameraMinY, cameraMaxX, cameraMaxY, cameraX, cameraY (numbers),
// next ("Level<K+1>", or "Levels" after the last level), frame (the match frame's scene).
#pragma once

#include "platform/core/tiled_map.h"

namespace bv {

class Engine;

inline constexpr int kLevelCount = 10;

// Checks a read map; adds the camera and backdrop. Errors name the map and the object or key.
void CheckLevelMap(MapDoc& doc, std::vector<std::string>& errors);

// The level number of "Level<K>" (1..kLevelCount), or 0.
int LevelNumber(std::string_view scene);

void InstallLevelMapRules(Engine& engine);

}  // namespace bv
