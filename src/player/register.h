// Registers the fighter's behaviours: the fighter and its grappling hook.
#pragma once

namespace bv {

class Engine;

void RegisterPlayer(Engine& engine);

}  // namespace bv
