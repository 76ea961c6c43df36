// The map properties a small hand-made test map needs to load: theme, camera bounds, next level, frame.
#pragma once

#include <nlohmann/json.hpp>

namespace bv::test {

inline nlohmann::json SmallMapProperties() {
  nlohmann::json props = nlohmann::json::array();
  auto p = [&](const char* n, const char* t, nlohmann::json v) {
    props.push_back({{"name", n}, {"type", t}, {"value", v}});
  };
  p("skyTop", "color", "#ff3d5ea8");
  p("skyBottom", "color", "#fff7c58c");
  p("cameraSize", "float", 7);
  p("cameraMinX", "float", -5);
  p("cameraMinY", "float", 0);
  p("cameraMaxX", "float", 5);
  p("cameraMaxY", "float", 5);
  p("next", "string", "Level3");
  p("frame", "string", "MatchFrame");
  return props;
}

}  // namespace bv::test
