// Builds objects from scene and template data (internal to the engine).
//
// An object in data:
//   {"name": "Crate", "tag": "Supply", "layer": "Default", "active": true,
//    "position": [x, y] | [x, y, z], "rotation": degrees, "scale": [x, y] | [x, y, z],
//    "components": [{"type": "BehaviourName", "field": value, ...}, ...],
//    "children": [object, ...]}
// or an instance of a template with overrides of the keys above and of its root's fields:
//   {"template": "Ammo", "position": [3, 1], "fields": {"Supply": {"amount": 2}}}
// A scene is {"objects": [object, ...]}; a template is one object.
#pragma once

#include <string>
#include <vector>

#include "platform/core/fields.h"

namespace bv {

class ObjectBuilder {
 public:
  ObjectBuilder(Engine& engine, std::vector<GameObject*>& created) : engine_(engine), created_(created) {}

  // Builds a template's copy under parent; null (errors in ctx) on failure.
  GameObject* BuildTemplate(std::string_view name, Transform* parent, LoadContext& outer);
  // Builds every root object of a scene document.
  bool BuildScene(const Json& doc, LoadContext& ctx);

 private:
  GameObject* Build(const Json& obj, Transform* parent, LoadContext& ctx, GameObject* docRoot);
  bool ApplyCommon(const Json& obj, GameObject& go, LoadContext& ctx);

  Engine& engine_;
  std::vector<GameObject*>& created_;
  std::vector<std::string> templateStack_;
};

}  // namespace bv
