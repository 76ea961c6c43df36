// Registers the level's behaviours: projectiles, hazards and the level flow.
#pragma once

namespace bv {

class Engine;

void RegisterLevel(Engine& engine);

}  // namespace bv
