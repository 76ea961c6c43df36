// Reads a map of the Tiled editor (JSON, .tmj) into the builder's scene form (see builder.h).
//
// One world unit is `tilewidth` pixels; the map properties `originX` and `originY` give the world
// point of the map's top-left corner (Tiled counts y downwards, the world upwards).
// Every object of an object layer becomes an instance of the template its type (class) names:
//   - a point or a polygon's anchor is its position; a rectangle's centre is, and its size goes to the
//     `size` of the BoxCollider2D and SpriteRenderer on the template's root; a polygon's points go to
//     that SpriteRenderer's `points`;
//   - a custom property "Behaviour.field" sets that field of the root's behaviour (a string that
//     starts with '[' or '{' is read as JSON; a colour "#AARRGGBB" becomes [r, g, b, a]); the
//     properties "tag", "layer", "active" and "scale" set the object's own keys;
//   - an object without a type is a plain marker (a spawn or drop point).
// A layer with the bool property `group` becomes one root object named after the layer that holds
// its objects as children (e.g. "SpawnPoints"), and its other properties "Behaviour.field" build
// that behaviour on the root; the objects of other layers are roots. Hidden layers
// are left out. The map property `frame` names a scene whose objects are built after the map's.
// Any other map property is the game's business: MapRules gets them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace bv {

struct MapObjectInfo {
  std::string source;  // "object 12 'Skill37' in layer 'Pickups'", for error texts
  std::string templateName;
  nlohmann::json properties;  // name -> value, as read
  size_t index = 0;           // in the scene's objects, or in its group's children
  std::string group;          // the layer's root object, when the layer is a group
};

struct MapDoc {
  std::string name;           // the scene's name (the file's stem)
  std::string file;           // for error texts
  nlohmann::json properties;  // the map's own properties, name -> value
  nlohmann::json scene;       // {"objects": [...]}, without the frame
  std::vector<MapObjectInfo> objects;
};

struct MapReaderHooks {
  // The behaviour types on a template's root (following "template" chains); false if unknown.
  std::function<bool(std::string_view tmpl, std::vector<std::string>& types)> templateRoot;
};

// Converts a map; false with the reasons (each naming the object or key) in errors.
bool ReadTiledMap(const nlohmann::json& map, MapDoc& out, const MapReaderHooks& hooks,
                  std::vector<std::string>& errors);

// Game rules over a read map: checks the game's own properties and may add objects to out.scene.
using MapRules = std::function<void(MapDoc& doc, std::vector<std::string>& errors)>;

}  // namespace bv
