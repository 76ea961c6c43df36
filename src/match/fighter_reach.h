// The fighter's real numbers for the level check: its jump height measured in a running match, its
// run speed and blink distance from its template.
#pragma once

#include <string>

#include "level/level_check.h"

namespace bv {

// Starts an offline match in `level`, has the local fighter jump once and measures the apex; the
// gap it crosses is what its run covers in that air time (kept within 6 units, with a margin) plus
// half a blink. False with the reason in *error when no fighter appears.
bool MeasureFighterReach(Engine& engine, const std::string& level, FighterReach& out, std::string* error);

}  // namespace bv
