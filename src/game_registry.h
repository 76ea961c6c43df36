// Sets an engine up with every system and behaviour type the game uses.
#pragma once

namespace bv {

class Engine;

// Physics, the platform's own components and every behaviour of the game, by type name.
void InstallGame(Engine& engine);

}  // namespace bv
