// Registers the lobby's behaviours: the lobby, its status screens and level notices.
#pragma once

namespace bv {

class Engine;

void RegisterLobby(Engine& engine);

}  // namespace bv
