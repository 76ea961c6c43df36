/*
 * Turns the engine's present state into JSON: scene name, clock, and one entry for each object
 * that is not destroyed. Behaviours fill in their own fields through a DumpWriter, and those that
 * write nothing are left out.
 */
#include "platform/core/dump.h"

#include <cmath>

#include "platform/core/engine.h"

namespace bv {

// Rounded so that dumps compare equal across runs and compilers.
static double Round(float v) { return std::round(static_cast<double>(v) * 1e4) / 1e4; }

nlohmann::json DumpScene(Engine& engine) {
  nlohmann::json j;
  j["scene"] = engine.sceneName();
  // Rounded to four decimals like the vectors, so 1.23456 is written as 1.2346.
  j["time"] = std::round(engine.time().time * 1e4) / 1e4;
  j["frame"] = engine.time().frameCount;
  auto& objs = j["objects"] = nlohmann::json::array();
  for (auto& go : engine.objects()) {
    if (go->destroyed()) continue;
    nlohmann::json o;
    o["path"] = go->Path();
    o["name"] = go->name;
    o["tag"] = go->tag.str();
    o["layer"] = engine.content().LayerName(go->layer);
    o["active"] = go->activeInHierarchy();
    Vec3 p = go->transform().position();
    Vec3 s = go->transform().localScale();
    o["position"] = {Round(p.x), Round(p.y), Round(p.z)};
    o["scale"] = {Round(s.x), Round(s.y), Round(s.z)};
    nlohmann::json behaviours = nlohmann::json::object();
    for (auto& b : go->behaviours()) {
      nlohmann::json fields = nlohmann::json::object();
      // The writer refers to fields, so it must be filled by Dump before fields is moved into the
      // result.
      DumpWriter w{fields};
      b->Dump(w);
      if (!fields.empty()) behaviours[b->TypeName()] = std::move(fields);
    }
    if (!behaviours.empty()) o["behaviours"] = std::move(behaviours);
    objs.push_back(std::move(o));
  }
  return j;
}

}  // namespace bv
