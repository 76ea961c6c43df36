// Registers the behaviours that run a match inside a room.
#pragma once

namespace bv {

class Registry;

void RegisterMatch(Registry& registry);

}  // namespace bv
