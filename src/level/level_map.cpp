/*
 * Validates the properties of a level map and, if they pass, adds the objects that the map
 * describes by properties alone. CheckLevelMap collects errors instead of stopping at the first,
 * so a designer sees them together; with none it puts a camera and an optional background in front
 * of the scene's objects. LevelNumber decides whether the stricter rules for numbered levels
 * apply.
 */
#include "level/level_map.h"

#include <charconv>

#include "platform/core/engine.h"

namespace bv {

using nlohmann::json;

int LevelNumber(std::string_view scene) {
  // Takes one or two characters after "Level", which must be a plain number: "Level1" gives 1,
  // while "Level01", "Level1x" and numbers above kLevelCount give 0.
  if (!scene.starts_with("Level") || scene.size() < 6 || scene.size() > 7) return 0;
  int k = 0;
  auto [end, ec] = std::from_chars(scene.data() + 5, scene.data() + scene.size(), k);
  if (ec != std::errc() || end != scene.data() + scene.size() || scene[5] == '0') return 0;
  return k >= 1 && k <= kLevelCount ? k : 0;
}

void CheckLevelMap(MapDoc& doc, std::vector<std::string>& errors) {
  const json& p = doc.properties;
  auto fail = [&](const std::string& what) { errors.push_back(doc.file + ": " + what); };
  auto number = [&](const char* key, double& out, bool required) {
    if (!p.contains(key)) {
      if (required) fail(std::string("map property '") + key + "' is missing");
      return;
    }
    if (!p[key].is_number())
      fail(std::string("map property '") + key + "' must be a number");
    else
      out = p[key].get<double>();
  };
  auto text = [&](const char* key, std::string& out, bool required) {
    if (!p.contains(key)) {
      if (required) fail(std::string("map property '") + key + "' is missing");
      return;
    }
    if (!p[key].is_string())
      fail(std::string("map property '") + key + "' must be a string");
    else
      out = p[key].get<std::string>();
  };
  for (const char* key : {"skyTop", "skyBottom"})
    if (!p.contains(key) || !p[key].is_array())
      fail(std::string("map property '") + key + "' must be a colour");

  // The start value 7 passes the range test below, so a missing cameraSize is reported once.
  double size = 7, minX = 0, minY = 0, maxX = 0, maxY = 0;
  number("cameraSize", size, true);
  number("cameraMinX", minX, true);
  number("cameraMinY", minY, true);
  number("cameraMaxX", maxX, true);
  number("cameraMaxY", maxY, true);
  // Computed after the bounds are read, as the optional cameraX and cameraY fall back on them:
  // bounds from x 0 to 40 give a start at x 20.
  double camX = (minX + maxX) / 2, camY = minY;
  number("cameraX", camX, false);
  number("cameraY", camY, false);
  if (size <= 0 || size > 100) fail("map property 'cameraSize' must be above 0 and at most 100");
  if (minX > maxX || minY > maxY) fail("the camera bounds are crossed (cameraMin above cameraMax)");
  std::string background, music, next, frame;
  text("background", background, false);
  text("music", music, false);
  text("next", next, true);
  text("frame", frame, true);

  const int k = LevelNumber(doc.name);
  if (k > 0) {
    const std::string expected = k < kLevelCount ? "Level" + std::to_string(k + 1) : "Levels";
    // An empty next is let through here; a missing one was already reported by text above.
    if (!next.empty() && next != expected)
      fail("map property 'next' is '" + next + "', expected '" + expected + "'");
    int finishes = 0;
    for (auto& o : doc.objects) {
      if (o.templateName != "FinishLine") continue;
      ++finishes;
      // A finish line without the property counts as ending level 1, so the maps of other levels
      // must set it.
      int isian = 1;
      if (auto it = o.properties.find("scenechanger.isian"); it != o.properties.end()) {
        if (!it->is_number_integer()) {
          errors.push_back(doc.file + ": " + o.source + ": property 'scenechanger.isian' must be an int");
          continue;
        }
        isian = it->get<int>();
      }
      if (isian != k)
        errors.push_back(doc.file + ": " + o.source + ": scenechanger.isian is " + std::to_string(isian) +
                         ", but this map is level " + std::to_string(k));
    }
    if (finishes != 1) fail("a level has one finish line (FinishLine), found " + std::to_string(finishes));
  }
  // Errors already in the caller's list stop the build too. Leaving here also guards the reads of
  // skyTop and skyBottom below: [] on a const json needs the key to exist.
  if (!errors.empty()) return;

  json camera = {
      {"name", "Main Camera"},
      {"tag", "MainCamera"},
      {"position", json::array({camX, camY, -10})},
      {"components", json::array({json{{"type", "Camera"},
                                       {"orthographicSize", size},
                                       {"backgroundColor", p["skyTop"]},
                                       {"backgroundBottom", p["skyBottom"]}},
                                  json{{"type", "CameraFollow2D"},
                                       {"offset", json::array({0, 1.5})},
                                       {"smoothTime", 0.22},
                                       {"boundsMin", json::array({minX, minY})},
                                       {"boundsMax", json::array({maxX, maxY})}},
                                  json{{"type", "ScaleWidthCamera"}, {"orthographicSize", size}}})}};
  if (!music.empty()) camera["components"].push_back(json{{"type", "LevelMusic"}, {"cue", music}});
  // The camera comes first, then the background, both ahead of the map's own objects.
  json& objs = doc.scene["objects"];
  json front = json::array({camera});
  if (!background.empty())
    front.push_back(json{{"template", background}, {"source", "map property 'background'"}});
  objs.insert(objs.begin(), front.begin(), front.end());
}

void InstallLevelMapRules(Engine& engine) { engine.content().SetMapRules(CheckLevelMap); }

}  // namespace bv
