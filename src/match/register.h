// Registers the behaviours that run a match inside a room.
#pragma once

namespace bv {

class Engine;

void RegisterMatch(Engine& engine);

}  // namespace bv
