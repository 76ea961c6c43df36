// Registers the behaviours of the way into a match: splash and home screens, level select, level
// flow, lobby and its status screens.
#pragma once

namespace bv {

class Registry;

void RegisterRoadIntoMatch(Registry& registry);

}  // namespace bv
