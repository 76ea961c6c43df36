// The animator controllers a build knows: data/anim/<Name>.json, parsed on first use and shared by
// every animator of the engine. Tests and tools may add controllers in memory.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/anim/anim_data.h"
#include "platform/core/engine.h"

namespace bv {

class AnimLibrary {
 public:
  // The library of the engine (reads from <content>/anim/).
  static AnimLibrary& Of(Engine& e);

  // The named controller; null with a logged error when the name is not a controller of the build
  // or its data is bad (the error is logged once per name).
  std::shared_ptr<const AnimController> Get(Engine& e, std::string_view name);
  // Adds or replaces a controller; returns false (errors logged) when the data is bad.
  bool Add(Engine& e, const std::string& name, const nlohmann::json& doc);

 private:
  std::map<std::string, std::shared_ptr<const AnimController>, std::less<>> loaded_;
};

// Names of controller files are plain words: letters, digits, '_' and '-'.
bool IsControllerName(std::string_view name);

}  // namespace bv
