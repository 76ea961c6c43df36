// Reading and changing a progress record as text, for the save-file tool.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "progress/player_data.h"

namespace bv {

// The 112 values keyed by field name, in file order.
nlohmann::ordered_json PlayerDataToJson(const PlayerData& data);

// Applies "NAME=VALUE": true/false for a bool, a decimal 32-bit integer for an int. An unknown
// name or a bad value leaves the record as it was and says why.
bool ApplyAssignment(PlayerData& data, std::string_view assignment, std::string* error);

}  // namespace bv
