// The game's content as data: the project settings (layers, which layers collide, the build list
// of scenes), the scene files and the object templates. Names that come from a file or the network
// are checked here against what the build knows.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/tiled_map.h"

namespace bv {

class Content {
 public:
  // Reads <dir>/project.json and indexes <dir>/scenes/*.json, <dir>/maps/*.tmj (scenes read from
  // maps of the level editor, see tiled_map.h) and <dir>/templates/**/*.json.
  // A missing dir gives an empty content (tests add theirs in memory).
  explicit Content(std::filesystem::path dir);

  const std::filesystem::path& dir() const { return dir_; }

  struct Doc {
    std::string file;  // for error texts
    nlohmann::json json;
  };
  // Parsed on first use; null (with the reason in *error) when unknown or not valid JSON.
  const Doc* Template(std::string_view name, std::string* error);
  const Doc* Scene(std::string_view name, std::string* error);
  bool HasTemplate(std::string_view name) const { return templates_.count(name) != 0; }
  bool HasScene(std::string_view name) const;
  std::vector<std::string> TemplateNames() const;

  // Build list: scene names by build index.
  const std::vector<std::string>& buildScenes() const { return build_; }
  int BuildIndex(std::string_view scene) const;

  // Layers 0..31 by name; -1 when unknown.
  int LayerIndex(std::string_view name) const;
  std::string LayerName(int layer) const;
  bool LayersCollide(int a, int b) const;
  uint32_t CollisionMask(int layer) const { return layer >= 0 && layer < 32 ? matrix_[layer] : 0; }
  void SetLayersCollide(int a, int b, bool collide);
  void SetLayerName(int layer, std::string name);

  // In-memory content (tests and tools).
  void AddTemplate(std::string name, nlohmann::json j);
  void AddScene(std::string name, nlohmann::json j, bool inBuild = true);
  void DropFromBuild(std::string_view name) { std::erase(build_, name); }

  // The game's checks over every map read from then on (installed by the game at start).
  void SetMapRules(MapRules rules) { mapRules_ = std::move(rules); }
  // A map's text as a scene with its frame; null with the reasons in *error.
  std::unique_ptr<Doc> SceneFromMap(const std::string& name, const std::string& file,
                                    const nlohmann::json& map, std::string* error);

  // Errors met while reading project.json.
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  struct Entry {
    std::filesystem::path path;
    std::unique_ptr<Doc> doc;
  };
  const Doc* Get(std::map<std::string, Entry, std::less<>>& m, std::string_view name, const char* kind,
                 std::string* error);

  std::filesystem::path dir_;
  std::map<std::string, Entry, std::less<>> templates_, scenes_;
  std::vector<std::string> build_;
  std::array<std::string, 32> layers_;
  std::array<uint32_t, 32> matrix_;
  std::vector<std::string> errors_;
  MapRules mapRules_;
};

}  // namespace bv
