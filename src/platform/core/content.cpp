/*
 * Indexes a content directory by file name and parses a template or scene only when it is first
 * asked for. The constructor records paths, layer names, the collision matrix and the build list,
 * and puts problems it meets into errors_. Template and Scene both end in Get, which fills an
 * entry's document once and hands out a pointer to it. Maps go from Get into SceneFromMap, which
 * can come back to Get for a frame scene and for template types.
 */
#include "platform/core/content.h"

#include <fstream>
#include <sstream>
#include "platform/core/json_text.h"

namespace bv {

namespace fs = std::filesystem;
using nlohmann::json;

static bool ReadText(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

Content::Content(fs::path dir) : dir_(std::move(dir)) {
  // One 32-bit row per layer. All bits set means that every pair collides until ignoreCollisions
  // clears some.
  matrix_.fill(0xffffffffu);
  layers_[0] = "Default";
  layers_[1] = "TransparentFX";
  layers_[2] = "Ignore Raycast";
  layers_[4] = "Water";
  layers_[5] = "UI";
  std::error_code ec;
  // The default layers and the matrix are set by now, so content without a directory still answers
  // layer questions.
  if (dir_.empty() || !fs::is_directory(dir_, ec)) return;

  for (const char* sub : {"templates", "scenes"}) {
    auto& m = std::string_view(sub) == "templates" ? templates_ : scenes_;
    fs::path d = dir_ / sub;
    if (!fs::is_directory(d, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(d, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file() && it->path().extension() == ".json") {
        // The key is the stem alone, so subfolders share one set of names: a/Crate.json and
        // b/Crate.json are both "Crate". The clash is reported and the path met later is kept.
        std::string name = it->path().stem().string();
        if (m.count(name)) errors_.push_back(it->path().string() + ": duplicate name '" + name + "'");
        m[name].path = it->path();
      }
    }
  }

  if (fs::is_directory(dir_ / "maps", ec))
    for (auto& f : fs::directory_iterator(dir_ / "maps", ec))
      if (f.is_regular_file() && f.path().extension() == ".tmj") {
        std::string name = f.path().stem().string();
        // Maps share scenes_ with the JSON scenes, so Town.tmj clashes with Town.json. The map's
        // path then replaces the other one.
        if (scenes_.count(name))
          errors_.push_back(f.path().string() + ": duplicate scene name '" + name + "'");
        scenes_[name].path = f.path();
      }

  fs::path project = dir_ / "project.json";
  std::string text;
  if (!ReadText(project, text)) return;
  // With exceptions off, broken text gives a discarded value, which fails the object test below
  // just as an array would.
  json j = json::parse(text, nullptr, false);
  if (!j.is_object()) {
    errors_.push_back(project.string() + ": not a JSON object");
    return;
  }
  if (auto it = j.find("layers"); it != j.end() && it->is_object()) {
    for (auto& [k, v] : it->items()) {
      int idx = std::atoi(k.c_str());
      if (idx < 0 || idx > 31 || !v.is_string())
        errors_.push_back(project.string() + ": layers." + k + ": expected an index 0..31 with a name");
      else
        layers_[static_cast<size_t>(idx)] = v.get<std::string>();
    }
  }
  // Has to follow the layers block, because the pairs are looked up by the names that block sets.
  if (auto it = j.find("ignoreCollisions"); it != j.end() && it->is_array()) {
    for (auto& pair : *it) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        errors_.push_back(project.string() + ": ignoreCollisions: expected pairs of layer names");
        continue;
      }
      int a = LayerIndex(pair[0].get<std::string>()), b = LayerIndex(pair[1].get<std::string>());
      if (a < 0 || b < 0) {
        errors_.push_back(project.string() + ": ignoreCollisions: unknown layer in " + JsonText(pair));
        continue;
      }
      SetLayersCollide(a, b, false);
    }
  }
  // Needs scenes_ filled from both folders. A rejected name takes no index: for ["A", "X", "B"]
  // with no file for X, B gets build index 1.
  if (auto it = j.find("scenes"); it != j.end() && it->is_array()) {
    for (auto& s : *it) {
      if (s.is_string() && scenes_.count(s.get<std::string>()))
        build_.push_back(s.get<std::string>());
      else
        errors_.push_back(project.string() + ": scenes: no scene file for " + JsonText(s));
    }
  }
}

// The entry owns the document, so the returned pointer holds until AddTemplate or AddScene
// replaces it. A failure stores nothing, and the next call reads the file again.
const Content::Doc* Content::Get(std::map<std::string, Entry, std::less<>>& m, std::string_view name,
                                 const char* kind, std::string* error) {
  auto it = m.find(name);
  if (it == m.end()) {
    if (error) *error = std::string("unknown ") + kind + " '" + std::string(name) + "'";
    return nullptr;
  }
  Entry& e = it->second;
  // In-memory entries arrive with a document and no path, so they must not reach the file reading
  // below.
  if (!e.doc) {
    std::string text;
    if (!ReadText(e.path, text)) {
      if (error) *error = e.path.string() + ": cannot be read";
      return nullptr;
    }
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
      // Parse again with exceptions for the position of the fault.
      std::string why = "not valid JSON";
      try {
        json again = json::parse(text);
        (void)again;
      } catch (const json::exception& pe) {
        why = pe.what();  // also numbers out of range, such as 1e999
      }
      if (error) *error = e.path.string() + ": " + why;
      return nullptr;
    }
    if (e.path.extension() == ".tmj") {
      e.doc = SceneFromMap(std::string(name), e.path.string(), j, error);
      if (!e.doc) return nullptr;
    } else {
      e.doc = std::make_unique<Doc>(Doc{e.path.string(), std::move(j)});
    }
  }
  return e.doc.get();
}

const Content::Doc* Content::Template(std::string_view name, std::string* error) {
  return Get(templates_, name, "template", error);
}
const Content::Doc* Content::Scene(std::string_view name, std::string* error) {
  // Only this public way in checks the build list. SceneFromMap calls Get directly, so a frame
  // scene need not be listed.
  if (BuildIndex(name) < 0) {
    if (error) *error = "scene '" + std::string(name) + "' is not in the build list";
    return nullptr;
  }
  return Get(scenes_, name, "scene", error);
}

bool Content::HasScene(std::string_view name) const { return BuildIndex(name) >= 0; }

std::vector<std::string> Content::TemplateNames() const {
  std::vector<std::string> out;
  for (auto& [k, v] : templates_) out.push_back(k);
  return out;
}

int Content::BuildIndex(std::string_view scene) const {
  for (size_t i = 0; i < build_.size(); ++i)
    if (build_[i] == scene) return static_cast<int>(i);
  return -1;
}

int Content::LayerIndex(std::string_view name) const {
  // Unnamed layers hold empty strings, so without this test an empty name would match the first
  // unnamed layer, 3 by default.
  if (name.empty()) return -1;
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i] == name) return static_cast<int>(i);
  return -1;
}

std::string Content::LayerName(int layer) const {
  if (layer < 0 || layer > 31) return "";
  return layers_[static_cast<size_t>(layer)];
}

bool Content::LayersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  // For a = 4 and b = 5 this moves bit 5 of row 4 to the lowest place and tests it.
  return (matrix_[static_cast<size_t>(a)] >> b) & 1u;
}

void Content::SetLayersCollide(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  // Writes one direction. Calling it both ways keeps the matrix symmetric, so LayersCollide and
  // CollisionMask agree whichever layer comes first: ignoring 4 and 5 clears bit 5 of row 4 and
  // bit 4 of row 5.
  auto set = [&](int x, int y) {
    if (collide)
      matrix_[static_cast<size_t>(x)] |= 1u << y;
    else
      matrix_[static_cast<size_t>(x)] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
}

void Content::SetLayerName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) layers_[static_cast<size_t>(layer)] = std::move(name);
}

// The behaviour types on a template's root, through the templates it copies.
static bool RootTypes(Content& c, std::string_view name, std::vector<std::string>& types, int depth) {
  // The depth limit ends a chain of templates that copy each other in a circle. It then counts as
  // a failure, as an unknown template does.
  const Content::Doc* d = depth < 16 ? c.Template(name, nullptr) : nullptr;
  if (!d || !d->json.is_object()) return false;
  if (auto comps = d->json.find("components"); comps != d->json.end() && comps->is_array())
    for (auto& comp : *comps)
      if (comp.is_object() && comp.contains("type") && comp["type"].is_string())
        types.push_back(comp["type"].get<std::string>());
  // The template's own types are listed before those of the one it copies, and a type found in
  // both appears twice.
  if (auto t = d->json.find("template"); t != d->json.end() && t->is_string())
    return RootTypes(c, t->get<std::string>(), types, depth + 1);
  return true;
}

std::unique_ptr<Content::Doc> Content::SceneFromMap(const std::string& name, const std::string& file,
                                                    const json& map, std::string* error) {
  MapDoc doc;
  doc.name = name;
  doc.file = file;
  std::vector<std::string> errors;
  MapReaderHooks hooks;
  hooks.templateRoot = [this](std::string_view t, std::vector<std::string>& types) {
    return RootTypes(*this, t, types, 0);
  };
  ReadTiledMap(map, doc, hooks, errors);
  // Each stage runs only if the ones before it found nothing wrong, so the rules see a map that
  // was read without errors, and the frame is added to one that passed them.
  if (errors.empty() && mapRules_) mapRules_(doc, errors);
  if (errors.empty() && doc.properties.contains("frame")) {
    const json& f = doc.properties["frame"];
    std::string why;
    const Doc* frame = f.is_string() ? Get(scenes_, f.get<std::string>(), "scene", &why) : nullptr;
    if (!frame || !frame->json.is_object() || !frame->json.contains("objects") ||
        !frame->json["objects"].is_array())
      errors.push_back(file + ": map property 'frame' must name a scene" +
                       (why.empty() ? "" : " (" + why + ")"));
    else
      for (auto& o : frame->json["objects"]) doc.scene["objects"].push_back(o);
  }
  if (!errors.empty()) {
    if (error) {
      *error = errors.front();
      // The first error is already in the text, so the loop starts at 1 and puts each further one
      // on a new line.
      for (size_t i = 1; i < errors.size(); ++i) *error += "\n" + errors[i];
    }
    return nullptr;
  }
  return std::make_unique<Doc>(Doc{file, std::move(doc.scene)});
}

void Content::AddTemplate(std::string name, json j) {
  // An existing name gets a new document, so pointers handed out for it before must not be used
  // after this.
  Entry& e = templates_[name];
  e.doc = std::make_unique<Doc>(Doc{"<template " + name + ">", std::move(j)});
}

void Content::AddScene(std::string name, json j, bool inBuild) {
  Entry& e = scenes_[name];
  e.doc = std::make_unique<Doc>(Doc{"<scene " + name + ">", std::move(j)});
  // Adding a scene again replaces its document but keeps its build index.
  if (inBuild && BuildIndex(name) < 0) build_.push_back(name);
}

}  // namespace bv
