// How the master client picks where crates land and which kinds they are.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/core/random.h"

namespace bv {

// dropAmount points drawn from the drop points. A draw that repeats a chosen point is replaced by
// one redraw among the other candidates; that redraw may still repeat an earlier point.
std::vector<Vec2> PickDropPoints(const std::vector<Vec2>& dropPoints, int dropAmount, Random& rng);

// dropAmount template indexes, each uniform in 0 .. templateCount - 1 (none when there is no template).
std::vector<int> PickSupplyIndexes(int templateCount, int dropAmount, Random& rng);

}  // namespace bv
