// The level's hazards and moving parts: cannons, traps, boxes, breakable objects, waypoint and
// hidden platforms, pushed props, the offline launcher and timed removal. Each runs on every client
// by itself against that client's own fighter; none sends anything over the network.
#pragma once

namespace bv {

class Registry;

void RegisterHazards(Registry& registry);

}  // namespace bv
