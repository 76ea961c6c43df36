/*
 * Builds game objects from the JSON of scenes and templates. Build makes one object, either new or
 * as a copy of a template, then applies its common values, its components and its children,
 * calling itself for each child. BuildTemplate runs Build on another document with a context and
 * path resolver of its own, then merges that context into the caller's. Problems are recorded in
 * the load context and building mostly goes on, so one load can report many. References wait until
 * RunDeferred, which must come after the objects they may point to exist.
 */
#include "platform/core/builder.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace bv {

// Build reports any other key as an error but still builds the object.
static const std::vector<std::string> kObjectKeys = {"name",     "tag",      "layer",  "active",
                                                     "position", "rotation", "scale",  "components",
                                                     "children", "template", "fields", "source"};
// Build handles these two itself and passes the list to ReadObject with the component's JSON.
static const std::vector<std::string> kComponentKeys = {"type", "enabled"};

// Applies the values any object may have. An absent key keeps what the object already has, which
// lets a copy of a template change its position and keep the template's name or scale.
bool ObjectBuilder::ApplyCommon(const Json& obj, GameObject& go, LoadContext& ctx) {
  bool ok = true;
  auto field = [&](const char* key, auto& target) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    ctx.PushKey(key);
    // Read stands before && ok so that it still runs after an earlier field has failed.
    ok = FieldCodec<std::decay_t<decltype(target)>>::Read(*it, target, ctx) && ok;
    ctx.PopKey();
  };
  field("name", go.name);
  std::string tag = go.tag;
  field("tag", tag);
  go.tag = std::move(tag);
  if (auto it = obj.find("layer"); it != obj.end()) {
    ctx.PushKey("layer");
    // Stays -1 when the value is neither a string nor an integer, so the range check below reports
    // a wrong type as well as a number outside 0..31. The object's old layer is then kept.
    int layer = -1;
    if (it->is_string())
      layer = engine_.content().LayerIndex(it->get<std::string>());
    else if (it->is_number_integer())
      layer = it->get<int>();
    if (layer < 0 || layer > 31)
      ctx.Error("a known layer name", *it), ok = false;
    else
      go.layer = layer;
    ctx.PopKey();
  }
  bool active = go.activeSelf();
  field("active", active);
  go.activeSelf_ = active;
  // Start from the current transform, since all three are written back below whether or not their
  // keys are present.
  Vec3 p = go.transform().localPosition(), s = go.transform().localScale();
  float r = go.transform().localRotation();
  field("position", p);
  field("rotation", r);
  field("scale", s);
  // A scale of two numbers, such as [2, 3], sets z to 1, whatever z the object had before.
  if (auto it = obj.find("scale"); it != obj.end() && it->is_array() && it->size() == 2) s.z = 1;
  go.transform().SetLocalPosition(p);
  go.transform().SetLocalRotation(r);
  go.transform().SetLocalScale(s);
  return ok;
}

// Returns null when obj is not an object or its template cannot be built. Other errors are left in
// ctx and the object is returned all the same, so a result that is not null does not mean success.
GameObject* ObjectBuilder::Build(const Json& obj, Transform* parent, LoadContext& ctx, GameObject* docRoot) {
  if (!obj.is_object()) {
    ctx.Error("an object", obj);
    return nullptr;
  }
  for (auto& [key, value] : obj.items()) {
    (void)value;
    if (std::find(kObjectKeys.begin(), kObjectKeys.end(), key) == kObjectKeys.end()) {
      ctx.ErrorText(ctx.KeyPath() + (ctx.KeyPath().empty() ? "" : ".") + key + ": unknown object key");
    }
  }

  GameObject* go = nullptr;
  if (auto t = obj.find("template"); t != obj.end()) {
    if (!t->is_string()) {
      ctx.PushKey("template");
      ctx.Error("a template name", *t);
      ctx.PopKey();
      return nullptr;
    }
    // The template is built complete, with its own references resolved, before anything from this
    // JSON is applied. The order is template, then fields, then common values, components and
    // children, so the values given here win over the template's.
    go = BuildTemplate(t->get<std::string>(), parent, ctx);
    if (!go) return nullptr;
    if (auto f = obj.find("fields"); f != obj.end()) {
      ctx.PushKey("fields");
      if (!f->is_object())
        ctx.Error("{\"BehaviourName\": {field: value}}", *f);
      else
        for (auto& [type, values] : f->items()) {
          ctx.PushKey(type);
          // Overrides reach components on the template's root, not those on its children. Both the
          // component and its type information are needed before the values can be read.
          Behaviour* b = go->GetComponentByName(type);
          const TypeInfo* info = engine_.registry().Find(type);
          if (!b || !info)
            ctx.ErrorText(ctx.KeyPath() + ": the template's root has no " + type);
          else if (!values.is_object())
            ctx.Error("an object of fields", values);
          else if (!OverridesScenePaths(t->get<std::string>(), type, values, ctx))
            info->ReadObject(b, values, ctx, type);
          ctx.PopKey();
        }
      ctx.PopKey();
    }
  } else {
    go = &engine_.CreateStaged("GameObject", parent);
    // Recorded where the object is created. A template's root passes through here in the nested
    // Build, so the branch above must not add it a second time.
    created_.push_back(go);
  }
  if (!docRoot) docRoot = go;
  ApplyCommon(obj, *go, ctx);

  // On a copy of a template these components are attached in addition to those the template
  // brought.
  if (auto comps = obj.find("components"); comps != obj.end()) {
    ctx.PushKey("components");
    if (!comps->is_array())
      ctx.Error("a list of components", *comps);
    else
      for (size_t i = 0; i < comps->size(); ++i) {
        const Json& c = (*comps)[i];
        ctx.PushKey("[" + std::to_string(i) + "]");
        // A value that is not an object yields end(), and the test below checks for that first, so
        // type is not dereferenced unless it was found.
        auto type = c.is_object() ? c.find("type") : c.end();
        if (!c.is_object() || type == c.end() || !type->is_string()) {
          ctx.Error("a component {\"type\": name, ...}", c);
        } else if (const TypeInfo* info = engine_.registry().Find(type->get<std::string>())) {
          Behaviour& b = go->Attach(info->create(), false);
          // Set before the component's fields are read; when the key is absent the behaviour keeps
          // its own default.
          if (auto en = c.find("enabled"); en != c.end()) {
            if (en->is_boolean())
              b.enabled_ = en->get<bool>();
            else
              ctx.Error("a bool for 'enabled'", *en);
          }
          info->ReadObject(&b, c, ctx, info->typeName, kComponentKeys);
        } else {
          ctx.ErrorText(ctx.KeyPath() + ": unknown behaviour '" + type->get<std::string>() + "'");
        }
        ctx.PopKey();
      }
    ctx.PopKey();
  }

  if (auto kids = obj.find("children"); kids != obj.end()) {
    ctx.PushKey("children");
    if (!kids->is_array())
      ctx.Error("a list of objects", *kids);
    else
      for (size_t i = 0; i < kids->size(); ++i) {
        const Json& kid = (*kids)[i];
        auto src = kid.is_object() ? kid.find("source") : kid.end();
        // A child with a source string appears under that name in error paths, otherwise under its
        // index.
        bool named = src != kid.end() && src->is_string();
        ctx.PushKey("[" + (named ? src->get<std::string>() : std::to_string(i)) + "]");
        // The result is not needed: the child is attached through the parent argument, and one
        // that fails leaves its error in ctx while its siblings are still built.
        Build(kid, &go->transform(), ctx, docRoot);
        ctx.PopKey();
      }
    ctx.PopKey();
  }
  return go;
}

// Builds one copy of a named template under parent, or returns null with the errors passed to
// outer.
GameObject* ObjectBuilder::BuildTemplate(std::string_view name, Transform* parent, LoadContext& outer) {
  // The stack holds the templates being built at this moment, so a repeated name means a cycle.
  // Using a template twice side by side is fine, as each copy is popped when done. The size limit
  // also stops very deep nesting without a repeat.
  if (std::find(templateStack_.begin(), templateStack_.end(), name) != templateStack_.end() ||
      templateStack_.size() > 16) {
    outer.ErrorText(outer.KeyPath() + ": template '" + std::string(name) + "' contains itself");
    return nullptr;
  }
  std::string err;
  const Content::Doc* doc = engine_.content().Template(name, &err);
  if (!doc) {
    outer.ErrorText((outer.KeyPath().empty() ? "" : outer.KeyPath() + ": ") + err);
    return nullptr;
  }
  templateStack_.emplace_back(name);
  LoadContext ctx(&engine_, doc->file);
  ctx.SetOuter(&outer);
  GameObject* root = nullptr;
  // Paths resolve within this copy, with an empty path or "." meaning its root. The lambda holds
  // root by reference because it is still null here and gets its value when Build returns; a
  // lookup before then finds nothing.
  ctx.SetResolver([&root](std::string_view path) -> GameObject* {
    if (!root) return nullptr;
    if (path.empty() || path == ".") return root;
    Transform* t = root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
  });
  root = Build(doc->json, parent, ctx, nullptr);
  // Has to follow the assignment to root, which the resolver depends on.
  ctx.RunDeferred();
  templateStack_.pop_back();
  // Merged before the check on ok, so that a template that fails still hands its errors to the
  // caller.
  outer.Merge(ctx);
  if (!ctx.ok()) return nullptr;
  // A root left with the default name takes the template's. The caller's ApplyCommon runs later,
  // so a name given by the copy replaces this one.
  if (root && root->name == "GameObject") root->name = std::string(name);
  return root;
}

// Searches the whole value, so {"ref": "/Hud/Score"} is found even inside a list or a nested
// object.
static bool HasScenePath(const Json& j) {
  if (j.is_object())
    if (auto r = j.find("ref"); r != j.end() && r->is_string() && r->get<std::string>().starts_with("/"))
      return true;
  if (j.is_structured())
    for (auto& v : j)
      if (HasScenePath(v)) return true;
  return false;
}

// Whether the template's root sets type.key with a path from the scene's top (itself, or through the
// template it is a copy of).
bool ObjectBuilder::RootSetsScenePath(std::string_view name, const std::string& type, const std::string& key,
                                      int depth) {
  // The depth limit ends the search when templates copy each other in a circle; it then answers
  // false.
  const Content::Doc* doc = depth < 16 ? engine_.content().Template(name, nullptr) : nullptr;
  if (!doc || !doc->json.is_object()) return false;
  const Json& root = doc->json;
  if (auto comps = root.find("components"); comps != root.end() && comps->is_array())
    for (auto& c : *comps)
      if (c.is_object() && c.value("type", "") == type && c.contains(key) && HasScenePath(c[key]))
        return true;
  // The template may itself be a copy that overrides the field of its own template, so its fields
  // section counts too.
  if (auto f = root.find("fields"); f != root.end() && f->is_object() && f->contains(type)) {
    const Json& v = (*f)[type];
    if (v.is_object() && v.contains(key) && HasScenePath(v[key])) return true;
  }
  auto t = root.find("template");
  return t != root.end() && t->is_string() && RootSetsScenePath(t->get<std::string>(), type, key, depth + 1);
}

// Such a field is left to the template: its reference is set once the whole scene exists, after the
// copy's own values, and would overwrite them (or write into a list they replaced).
bool ObjectBuilder::OverridesScenePaths(std::string_view name, const std::string& type, const Json& values,
                                        LoadContext& ctx) {
  // Goes through all the fields to report each conflict. A single one makes Build skip the whole
  // set of values for this type.
  bool refused = false;
  for (auto& [key, value] : values.items()) {
    (void)value;
    if (!RootSetsScenePath(name, type, key, 0)) continue;
    ctx.ErrorText(ctx.KeyPath() + "." + key + ": template '" + std::string(name) +
                  "' sets this from the scene's top ('/...'); it cannot be overridden");
    refused = true;
  }
  return refused;
}

// Matches the first segment against the roots and leaves the rest to Transform::Find:
// "Hud/Panel/Score" looks for "Panel/Score" under "Hud". The first root of that name decides, even
// if the rest is not found under it.
GameObject* ObjectBuilder::FindPath(const std::vector<GameObject*>& roots, std::string_view path) {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto* r : roots)
    if (r->name == first) {
      if (slash == std::string_view::npos) return r;
      Transform* t = r->transform().Find(path.substr(slash + 1));
      return t ? &t->gameObject() : nullptr;
    }
  return nullptr;
}

// Builds the scene's objects in document order and returns false if the context holds any error;
// objects already built are not removed here.
bool ObjectBuilder::BuildScene(const Json& doc, LoadContext& ctx) {
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    ctx.Error("a scene {\"objects\": [...]}", doc);
    return false;
  }
  std::vector<GameObject*> roots;
  // Holds roots by reference, so it sees the list as it grows and must not be used after this
  // method returns.
  ctx.SetResolver([&roots](std::string_view path) { return FindPath(roots, path); });
  const Json& objs = doc["objects"];
  ctx.PushKey("objects");
  for (size_t i = 0; i < objs.size(); ++i) {
    // An object read from a map names itself in errors ("object 12 'Skill37' in layer 'Pickups'").
    auto src = objs[i].is_object() ? objs[i].find("source") : objs[i].end();
    bool named = src != objs[i].end() && src->is_string();
    ctx.PushKey("[" + (named ? src->get<std::string>() : std::to_string(i)) + "]");
    // A failed object is left out of roots, and the loop goes on to find errors in the others.
    if (GameObject* g = Build(objs[i], nullptr, ctx, nullptr)) roots.push_back(g);
    ctx.PopKey();
  }
  ctx.PopKey();
  // Run once all roots exist, so an object can refer to one that comes later in the document.
  ctx.RunDeferred();
  return ctx.ok();
}

}  // namespace bv
