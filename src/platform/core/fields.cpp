/*
 * Turns JSON values into typed fields and collects readable errors on the way. ReadObject looks up
 * each key of an object and hands its value to that field's reader, and the codecs below do the
 * same for vectors, colours, template names and layer masks. Failures go into the LoadContext with
 * the file and key path, so one load can report several. Object references are only checked for
 * form at first; their lookup is queued in a context and happens when RunDeferred is called on it.
 */
#include "platform/core/fields.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/json_text.h"

namespace bv {

static std::string Shorten(const Json& j) {
  std::string s = JsonText(j);
  if (s.size() > 60) s = s.substr(0, 57) + "...";
  return s;
}

// Index parts carry their own bracket and get no dot: "objects", "[3]", "position" gives
// "objects[3].position".
std::string LoadContext::KeyPath() const {
  std::string k;
  for (auto& part : keys_) {
    if (!k.empty() && part[0] != '[') k += '.';
    k += part;
  }
  return k;
}

void LoadContext::Error(std::string_view expected, const Json& found) {
  errors_.push_back(file_ + ": " + KeyPath() + ": expected " + std::string(expected) + ", found " +
                    Shorten(found));
}

void LoadContext::ErrorText(std::string_view message) {
  errors_.push_back(file_ + ": " + std::string(message));
}

void LoadContext::RunDeferred() {
  // The list is moved out first, so a function that defers another doesn't disturb this loop; the
  // new one waits for the next call.
  auto d = std::move(deferred_);
  deferred_.clear();
  for (auto& f : d) f();
}

// Goes on after a bad key or value to report the rest too. Fields the JSON doesn't mention keep
// their present value.
bool StructInfo::ReadObject(void* obj, const Json& j, LoadContext& ctx, std::string_view typeName,
                            const std::vector<std::string>& reserved) const {
  bool ok = true;
  for (auto& [key, value] : j.items()) {
    if (std::find(reserved.begin(), reserved.end(), key) != reserved.end()) continue;
    const FieldInfo* f = Find(key);
    if (!f) {
      ctx.PushKey(key);
      ctx.ErrorText(ctx.KeyPath() + ": " + std::string(typeName) + " has no field '" + key + "'");
      ctx.PopKey();
      ok = false;
      continue;
    }
    // The read comes before ok, or an earlier failure would short-circuit it and leave this field
    // unread.
    ok = f->read(obj, value, ctx) && ok;
  }
  return ok;
}

std::vector<std::string> Registry::Names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : types_) out.push_back(k);
  return out;
}

// Elements absent from a shorter array keep the caller's defaults. On failure out may be partly
// filled, so callers pass a local array.
static bool ReadFloats(const Json& j, float* out, size_t min, size_t max) {
  if (!j.is_array() || j.size() < min || j.size() > max) return false;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
    // Written as a negated <= so that NaN fails too.
    if (!(std::fabs(out[i]) <= kMaxContentNumber)) return false;
  }
  return true;
}

bool FieldCodec<Vec2>::Read(const Json& j, Vec2& v, LoadContext& ctx) {
  float f[2] = {0, 0};
  if (!ReadFloats(j, f, 2, 2)) return ctx.Error("a 2D vector [x, y]", j), false;
  v = {f[0], f[1]};
  return true;
}

bool FieldCodec<Vec3>::Read(const Json& j, Vec3& v, LoadContext& ctx) {
  float f[3] = {0, 0, 0};
  if (!ReadFloats(j, f, 2, 3)) return ctx.Error("a vector [x, y] or [x, y, z]", j), false;
  v = {f[0], f[1], f[2]};
  return true;
}

bool FieldCodec<Color>::Read(const Json& j, Color& v, LoadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      // The digit check above keeps stoi from throwing. "#ff8000" gives 1, 128/255 (about 0.5), 0
      // and alpha 1.
      auto byte = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
      v = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
      return true;
    }
    return ctx.Error("a colour \"#rrggbb\" or [r, g, b, a]", j), false;
  }
  float f[4] = {1, 1, 1, 1};
  if (!ReadFloats(j, f, 3, 4)) return ctx.Error("a colour \"#rrggbb\" or [r, g, b, a]", j), false;
  v = {f[0], f[1], f[2], f[3]};
  return true;
}

bool FieldCodec<TemplateRef>::Read(const Json& j, TemplateRef& v, LoadContext& ctx) {
  if (j.is_null()) return v = {}, true;
  const Json* name = &j;
  if (j.is_object() && j.size() == 1 && j.contains("template")) name = &j["template"];
  if (!name->is_string()) return ctx.Error("{\"template\": name}", j), false;
  std::string n = name->get<std::string>();
  // Without an engine the name is accepted unchecked.
  if (ctx.engine() && !ctx.engine()->content().HasTemplate(n))
    return ctx.Error("the name of a known template", j), false;
  v.name = n;
  return true;
}

bool FieldCodec<LayerMask>::Read(const Json& j, LayerMask& v, LoadContext& ctx) {
  if (j.is_number_unsigned() || j.is_number_integer()) {
    // Keeps the low 32 bits, so -1 selects every layer.
    v.bits = static_cast<uint32_t>(j.get<int64_t>());
    return true;
  }
  if (!j.is_array()) return ctx.Error("a list of layer names", j), false;
  v.bits = 0;
  for (auto& n : j) {
    int layer = n.is_string() && ctx.engine() ? ctx.engine()->content().LayerIndex(n.get<std::string>()) : -1;
    if (layer < 0) return ctx.Error("a known layer name", n), false;
    // Layers 3 and 5 give 8 | 32 = 40; an empty list gives 0.
    v.bits |= 1u << layer;
  }
  return true;
}

// True means only that the reference is well formed; a missing object or a refusal by assign is
// reported later, as an error of the target context.
bool ReadObjectRef(const Json& j, LoadContext& ctx, std::function<std::string(GameObject*)> assign) {
  if (j.is_null()) {
    assign(nullptr);
    return true;
  }
  if (!j.is_object() || j.size() != 1 || !j.contains("ref") || !j["ref"].is_string())
    return ctx.Error("an object reference {\"ref\": \"path\"} or null", j), false;
  std::string path = j["ref"].get<std::string>();
  const bool fromTop = !path.empty() && path[0] == '/';
  LoadContext& target = fromTop ? ctx.Outermost() : ctx;
  // Errors land in the outermost file; they name the template file the path was written in too.
  std::string where = (&target == &ctx ? "" : ctx.file() + ": ") + ctx.KeyPath();
  // The key path is captured as text because the keys will have changed by the time this runs. The
  // target is held by reference and must outlive its queue.
  target.Defer([&target, path, fromTop, where, assign = std::move(assign)] {
    GameObject* g = target.Resolve(fromTop ? std::string_view(path).substr(1) : std::string_view(path));
    if (!g) {
      target.ErrorText(where + ": no object at path '" + path + "'" + (fromTop ? " of the scene" : ""));
      return;
    }
    if (std::string e = assign(g); !e.empty()) target.ErrorText(where + ": " + e);
  });
  return true;
}

}  // namespace bv
