// JSON as text, for files and logs. Text that is not valid UTF-8 (a name from the network, a
// corrupt save) comes out with U+FFFD in its place instead of throwing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace bv {

inline std::string JsonText(const nlohmann::json& j, int indent = -1) {
  return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace bv
