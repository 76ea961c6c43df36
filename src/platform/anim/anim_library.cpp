/*
 * Finds controllers by name in a cache and, on a miss, parses <name>.json and stores the outcome.
 * Get checks the name, reads the file and hands the document to Add, which logs the parse errors
 * and keeps the result, null included. A name that failed once therefore yields null without
 * touching the disk again, until Add supplies a good controller for it.
 */
#include "platform/anim/anim_library.h"

#include <fstream>

namespace bv {

// Get joins the name to a path, so separators and dots are refused: "../x" fails at its first
// character.
bool IsControllerName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

AnimLibrary& AnimLibrary::Of(Engine& e) { return e.Statics<AnimLibrary>(); }

std::shared_ptr<const AnimController> AnimLibrary::Get(Engine& e, std::string_view name) {
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  std::string key(name);
  loaded_[key] = nullptr;  // a failed name is reported once
  if (!IsControllerName(name)) {
    e.log().Write(LogLevel::Error, "Animator: '" + key + "' is not a controller name");
    return nullptr;
  }
  auto path = e.content().dir() / "anim" / (key + ".json");
  std::ifstream in(path);
  if (!in) {
    e.log().Write(LogLevel::Error, "Animator: no controller '" + key + "' (" + path.string() + ")");
    return nullptr;
  }
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded()) {
    e.log().Write(LogLevel::Error, "Animator: " + path.string() + " is not valid JSON");
    return nullptr;
  }
  // The result can be ignored: on bad data Add stores null, which the next line returns.
  Add(e, key, doc);
  return loaded_[key];
}

bool AnimLibrary::Add(Engine& e, const std::string& name, const nlohmann::json& doc) {
  std::vector<std::string> errors;
  auto c = ParseController(doc, name, &errors);
  for (auto& err : errors) e.log().Write(LogLevel::Error, "Animator: " + err);
  loaded_[name] = c;
  return c != nullptr;
}

}  // namespace bv
