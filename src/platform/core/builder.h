// Builds objects from scene and template data (internal to the engine).
//
// An object in data:
//   {"name": "Crate", "tag": "Supply", "layer": "Default", "active": true,
//    "position": [x, y] | [x, y, z], "rotation": degrees, "scale": [x, y] | [x, y, z],
//    "components": [{"type": "BehaviourName", "field": value, ...}, ...],
//    "children": [object, ...], "source": "where it came from, for error texts"}
// or an instance of a template with overrides of the keys above and of its root's fields:
//   {"template": "Ammo", "position": [3, 1], "fields": {"Supply": {"amount": 2}}}
// A scene is {"objects": [object, ...]}; a template is one object.
// References to objects are {"ref": "Child/Grandchild"}: from the top of the scene, or in a template
// from its root ("." is the root itself). In a template, {"ref": "/HUD/Mute"} starts at the top of
// the scene the template is built into (the running scene for a template instantiated in play), so a
// template can point at the scene's objects and at other templates' copies; a path that names nothing
// is an error in the scene's file that names the template file too. A copy cannot override a field
// its template sets that way.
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
  // The object at "Root/Child/..." among roots, or null.
  static GameObject* FindPath(const std::vector<GameObject*>& roots, std::string_view path);

 private:
  GameObject* Build(const Json& obj, Transform* parent, LoadContext& ctx, GameObject* docRoot);
  bool ApplyCommon(const Json& obj, GameObject& go, LoadContext& ctx);
  bool RootSetsScenePath(std::string_view name, const std::string& type, const std::string& key, int depth);
  bool OverridesScenePaths(std::string_view name, const std::string& type, const Json& values,
                           LoadContext& ctx);

  Engine& engine_;
  std::vector<GameObject*>& created_;
  std::vector<std::string> templateStack_;
};

}  // namespace bv
