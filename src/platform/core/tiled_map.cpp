/*
 * Turns a parsed Tiled map into scene JSON plus a flat list that says where each built object sits
 * in it. ReadTiledMap checks the map, takes the scale and origin from it and hands its layers to
 * Reader, where Layers walks the tree and calls Object for one map object at a time.
 * ReadProperties serves the map, the layers and the objects alike. Faults are appended to one
 * shared error list while reading goes on where it can, so a single run can report several, and
 * the result is true when that list has not grown.
 */
#include "platform/core/tiled_map.h"

#include <algorithm>
#include <cmath>

namespace bv {

using nlohmann::json;

namespace {

// Property names that Object copies onto the object itself; other names must have the
// Behaviour.field form.
const char* const kObjectKeys[] = {"tag", "layer", "active", "scale"};

bool IsHex(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// "#AARRGGBB" or "#RRGGBB" as Tiled writes colours.
bool ReadColor(const std::string& s, json& out) {
  if (s.size() != 9 && s.size() != 7) return false;
  // The digits are checked before byte() runs, because std::stoi throws on text with no digits and
  // stops quietly at the first bad one.
  if (s[0] != '#' || !IsHex(s.substr(1))) return false;
  auto byte = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0; };
  auto round3 = [](double v) { return std::round(v * 1000.0) / 1000.0; };
  // Alpha comes first in the text but last in the result: "#80FF0000" has its red at index 3 and
  // gives [1, 0, 0, 0.502], as 128 / 255 rounds to 0.502. The short form starts at index 1 and is
  // opaque.
  size_t rgb = s.size() == 9 ? 3 : 1;
  double a = s.size() == 9 ? byte(1) : 1.0;
  out = json::array({round3(byte(rgb)), round3(byte(rgb + 2)), round3(byte(rgb + 4)), round3(a)});
  return true;
}

// A property's value as the builder reads it, or false.
bool PropertyValue(const json& p, json& out, std::string& why) {
  std::string type = p.value("type", "string");
  auto v = p.find("value");
  if (v == p.end()) {
    why = "has no value";
    return false;
  }
  if (type == "color") {
    if (v->is_string() && (v->get<std::string>().empty() || ReadColor(v->get<std::string>(), out))) {
      // A colour left empty counts as fully transparent black, not as an error.
      if (v->get<std::string>().empty()) out = json::array({0, 0, 0, 0});
      return true;
    }
    why = "is not a colour #AARRGGBB";
    return false;
  }
  if (type == "string" && v->is_string()) {
    const std::string& s = v->get_ref<const std::string&>();
    if (!s.empty() && (s[0] == '[' || s[0] == '{')) {
      // With exceptions turned off, bad text comes back as a discarded value, so it can be
      // reported with the property's name.
      out = json::parse(s, nullptr, false);
      if (out.is_discarded()) {
        why = "is not valid JSON";
        return false;
      }
      return true;
    }
    out = s;
    return true;
  }
  // An int must be stored as a JSON integer, so 2.0 is refused, while a float also takes 2. The
  // values of file and object properties pass through whatever their JSON type.
  if ((type == "int" && v->is_number_integer()) || (type == "float" && v->is_number()) ||
      (type == "bool" && v->is_boolean()) || type == "file" || type == "object") {
    out = *v;
    return true;
  }
  why = "has a value that is not a " + type;
  return false;
}

// Reads a "properties" list into name -> value.
bool ReadProperties(const json& owner, json& out, const std::string& source,
                    std::vector<std::string>& errors) {
  // Set before the early return, so an owner without properties still gives an object that callers
  // can search and loop over.
  out = json::object();
  auto it = owner.find("properties");
  if (it == owner.end()) return true;
  if (!it->is_array()) {
    errors.push_back(source + ": properties: expected a list");
    return false;
  }
  bool ok = true;
  for (auto& p : *it) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
      errors.push_back(source + ": a property without a name");
      ok = false;
      continue;
    }
    std::string name = p["name"].get<std::string>(), why;
    json value;
    if (!PropertyValue(p, value, why)) {
      errors.push_back(source + ": property '" + name + "' " + why);
      ok = false;
      continue;
    }
    // A name that occurs twice keeps its last value.
    out[name] = std::move(value);
  }
  return ok;
}

// A missing key or a value that is not a number reads as 0, which lets Object treat absent sizes
// and rotation as none.
double Num(const json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Keeps positions in whole thousandths so the same map gives the same numbers.
double Round(double v) { return std::round(v * 1000.0) / 1000.0; }

// Holds references to the caller's hooks, errors and document, so it must not outlive the
// ReadTiledMap call that makes it.
struct Reader {
  const MapReaderHooks& hooks;
  std::vector<std::string>& errors;
  MapDoc& doc;
  double ppu = 32, originX = 0, originY = 0;

  // Divides pixels by ppu and flips y. With ppu 32 and origin (0, 10), pixel (48, 64) becomes
  // (1.5, 8).
  json World(double px, double py) const {
    return json::array({Round(originX + px / ppu), Round(originY - py / ppu)});
  }

  // Builds one object into out and its record into info. On false, Layers drops both; bad
  // properties do not stop the loop below, so they are reported together.
  bool Object(const json& o, const std::string& layer, json& out, MapObjectInfo& info) {
    int id = o.value("id", 0);
    std::string name = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "";
    info.source = "object " + std::to_string(id) + (name.empty() ? "" : " '" + name + "'") + " in layer '" +
                  layer + "'";
    std::string type;
    // "type" is looked at last, so when both keys hold text it wins over "class".
    for (const char* key : {"class", "type"})
      if (auto t = o.find(key); t != o.end() && t->is_string() && !t->get<std::string>().empty())
        type = t->get<std::string>();
    info.templateName = type;
    out = json::object();
    out["source"] = info.source;
    const std::string where = doc.file + ": " + info.source;
    if (!name.empty()) out["name"] = name;
    if (!ReadProperties(o, info.properties, where, errors)) return false;

    std::vector<std::string> rootTypes;
    if (!type.empty()) {
      // The root's behaviour types are fetched before any geometry, since hasRoot decides below
      // which components may receive a size, points or fields.
      if (!hooks.templateRoot || !hooks.templateRoot(type, rootTypes)) {
        errors.push_back(where + ": unknown type '" + type + "' (no such template)");
        return false;
      }
      out["template"] = type;
    }
    auto hasRoot = [&](const std::string& t) {
      return std::find(rootTypes.begin(), rootTypes.end(), t) != rootTypes.end();
    };

    double x = Num(o, "x"), y = Num(o, "y"), w = Num(o, "width"), h = Num(o, "height");
    double rot = Num(o, "rotation");
    bool rect = w > 0 && h > 0 && !o.value("point", false) && !o.value("ellipse", false) &&
                !o.contains("polygon") && !o.contains("polyline");
    json fields = json::object();
    if (rect) {
      // Tiled turns a rectangle about its top-left corner, clockwise.
      double r = rot * 3.14159265358979323846 / 180.0;
      // The centre is the corner plus half the size turned by the rotation. A 64 by 32 rectangle
      // at (100, 100) turned by 90 degrees has cx = 100 + 0 - 16 = 84 and cy = 100 + 32 + 0 = 132.
      double cx = x + (w / 2) * std::cos(r) - (h / 2) * std::sin(r);
      double cy = y + (w / 2) * std::sin(r) + (h / 2) * std::cos(r);
      out["position"] = World(cx, cy);
      json size = json::array({Round(w / ppu), Round(h / ppu)});
      for (const char* t : {"BoxCollider2D", "SpriteRenderer"})
        if (hasRoot(t)) fields[t]["size"] = size;
    } else {
      // Points, ellipses, polygons and polylines keep their x and y as the position, with no shift
      // to a centre.
      out["position"] = World(x, y);
    }
    if (auto poly = o.find("polygon"); poly != o.end() && poly->is_array()) {
      if (!hasRoot("SpriteRenderer")) {
        errors.push_back(where + ": a polygon needs a template with a SpriteRenderer on its root");
        return false;
      }
      json pts = json::array();
      // Points are relative to the polygon's anchor, so they are scaled and flipped but get no
      // origin: (64, 32) at ppu 32 becomes (2, -1).
      for (auto& p : *poly) pts.push_back(json::array({Round(Num(p, "x") / ppu), Round(-Num(p, "y") / ppu)}));
      fields["SpriteRenderer"]["points"] = pts;
    }
    // The sign changes because flipping y turns a clockwise angle into a counter-clockwise one.
    if (rot != 0) out["rotation"] = Round(-rot);

    bool ok = true;
    for (auto& [key, value] : info.properties.items()) {
      if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) != std::end(kObjectKeys)) {
        out[key] = value;
        continue;
      }
      size_t dot = key.find('.');
      // The name is split at its first dot and both halves must have text, so ".speed" and
      // "Mover." are refused.
      if (dot == std::string::npos || dot == 0 || dot + 1 == key.size()) {
        errors.push_back(where + ": property '" + key +
                         "' is not Behaviour.field (nor tag, layer, active or scale)");
        ok = false;
        continue;
      }
      std::string comp = key.substr(0, dot), field = key.substr(dot + 1);
      if (type.empty() || !hasRoot(comp)) {
        errors.push_back(where + ": property '" + key +
                         "': " + (type.empty() ? "an object without a type" : "template '" + type + "'") +
                         " has no " + comp + " on its root");
        ok = false;
        continue;
      }
      // Runs after the shape has been read, so an explicit "BoxCollider2D.size" property replaces
      // the size measured from the rectangle.
      fields[comp][field] = value;
    }
    if (!type.empty() && !fields.empty())
      out["fields"] = fields;
    else if (!fields.empty()) {
      errors.push_back(where + ": a sized or shaped object needs a type");
      ok = false;
    }
    return ok;
  }

  // A group layer's "Behaviour.field" properties build that behaviour on the layer's root object.
  bool GroupComponents(const json& props, const std::string& lname, json& root) {
    json comps = json::array();
    bool ok = true;
    for (auto& [key, value] : props.items()) {
      if (key == "group") continue;
      size_t dot = key.find('.');
      if (dot == std::string::npos || dot == 0 || dot + 1 == key.size()) {
        errors.push_back(doc.file + ": layer '" + lname + "': property '" + key +
                         "' is not Behaviour.field (nor group)");
        ok = false;
        continue;
      }
      std::string type = key.substr(0, dot);
      // Properties of one behaviour share one entry: "Spawner.rate" and "Spawner.max" give a
      // single component with both fields.
      auto it = std::find_if(comps.begin(), comps.end(), [&](const json& c) { return c["type"] == type; });
      if (it == comps.end()) {
        comps.push_back(json{{"type", type}});
        // push_back may move the array's elements, so the iterator is taken afresh.
        it = comps.end() - 1;
      }
      (*it)[key.substr(dot + 1)] = value;
    }
    if (!comps.empty()) root["components"] = std::move(comps);
    return ok;
  }

  void Layers(const json& layers) {
    if (!layers.is_array()) {
      errors.push_back(doc.file + ": layers: expected a list");
      return;
    }
    json& roots = doc.scene["objects"];
    for (auto& l : layers) {
      if (!l.is_object()) continue;
      std::string lname = l.value("name", std::string());
      std::string ltype = l.value("type", std::string());
      // Tested before the group branch, so hiding a group layer hides all the layers inside it.
      if (!l.value("visible", true)) continue;
      if (ltype == "group") {
        // Nested layers add to the same root list; the Tiled group itself leaves no object in the
        // scene.
        if (auto sub = l.find("layers"); sub != l.end()) Layers(*sub);
        continue;
      }
      if (ltype != "objectgroup") continue;
      json props;
      // A bad property on the layer skips the whole layer, so its objects are neither built nor
      // checked.
      if (!ReadProperties(l, props, doc.file + ": layer '" + lname + "'", errors)) continue;
      bool group = props.value("group", false);
      json* into = &roots;
      if (group) {
        json root{{"name", lname}, {"children", json::array()}};
        if (!GroupComponents(props, lname, root)) continue;
        roots.push_back(std::move(root));
        // Points into the root just added. It stays valid because nothing else is added to roots
        // while this layer's objects are read. The root is kept even if the layer has no objects.
        into = &roots.back()["children"];
      }
      auto objs = l.find("objects");
      if (objs == l.end() || !objs->is_array()) continue;
      for (auto& o : *objs) {
        if (!o.is_object()) continue;
        json built;
        MapObjectInfo info;
        if (!Object(o, lname, built, info)) continue;
        // Taken before the push, so it is the position the object is about to get. Skipped objects
        // leave no gap.
        info.index = into->size();
        if (group) info.group = lname;
        into->push_back(std::move(built));
        doc.objects.push_back(std::move(info));
      }
    }
  }
};

}  // namespace

bool ReadTiledMap(const json& map, MapDoc& out, const MapReaderHooks& hooks,
                  std::vector<std::string>& errors) {
  // Errors already in the list when the call starts do not make this map fail.
  size_t before = errors.size();
  // The scene and object list are replaced, but out.file must be set by the caller beforehand, as
  // the messages use it. After a failure the scene may hold the objects that were built.
  out.scene = json{{"objects", json::array()}};
  out.objects.clear();
  if (!map.is_object() || map.value("type", "") != "map") {
    errors.push_back(out.file + ": not a Tiled map (\"type\": \"map\")");
    return false;
  }
  if (map.value("orientation", "orthogonal") != "orthogonal") {
    errors.push_back(out.file + ": only orthogonal maps are read");
    return false;
  }
  // The result can be ignored because a failure has added an error, which the last line of this
  // function notices.
  ReadProperties(map, out.properties, out.file + ": map", errors);
  Reader r{hooks, errors, out};
  int tw = map.value("tilewidth", 32);
  if (tw <= 0 || tw > 4096) {
    errors.push_back(out.file + ": tilewidth must be 1..4096 pixels (one world unit)");
    return false;
  }
  // Must be set before Layers runs, as must the origin, since positions are converted while
  // objects are read.
  r.ppu = tw;
  for (auto [key, target] : {std::pair{"originX", &r.originX}, std::pair{"originY", &r.originY}}) {
    if (!out.properties.contains(key)) continue;
    if (!out.properties[key].is_number())
      errors.push_back(out.file + ": map property '" + key + "' must be a number");
    else
      *target = out.properties[key].get<double>();
  }
  if (auto l = map.find("layers"); l != map.end()) r.Layers(*l);
  return errors.size() == before;
}

}  // namespace bv
