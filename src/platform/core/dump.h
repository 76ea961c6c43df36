// The headless dump: a JSON snapshot of the scene that tests, bots and bug reports read.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/math.h"

namespace bv {

class Engine;

// What a behaviour writes into its entry of the dump.
struct DumpWriter {
  nlohmann::json& out;
  template <class V>
  DumpWriter& Set(const std::string& key, const V& v) {
    out[key] = v;
    return *this;
  }
  DumpWriter& Set(const std::string& key, Vec2 v) {
    out[key] = {v.x, v.y};
    return *this;
  }
  DumpWriter& Set(const std::string& key, Vec3 v) {
    out[key] = {v.x, v.y, v.z};
    return *this;
  }
};

// Scene name, game time and every object (path, name, tag, layer, active, world position, local
// scale, and the fields of behaviours that write any).
nlohmann::json DumpScene(Engine& engine);

}  // namespace bv
