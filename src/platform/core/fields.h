// The component registry: each behaviour type names its data fields, its argument-less operations
// and its named routines once; scenes and templates are read through that description.
//
//   struct Spinner : Behaviour {
//     BV_BEHAVIOUR(Spinner)
//    public:
//     float speed = 90;
//     Ref<GameObject> target;
//     static void Describe(Fields<Spinner>& f) { f.Field("speed", &Spinner::speed).Field("target",
//     &Spinner::target); }
//   };
//   registry.Register<Spinner>();
#pragma once

#include <cmath>

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace bv {

using Json = nlohmann::json;

// A reference to an object template (or named resource) by name, checked when loaded.
struct TemplateRef {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const TemplateRef&) const = default;
};

// A set of layers as a bit mask.
struct LayerMask {
  uint32_t bits = 0;
  bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
  static LayerMask All() { return {0xffffffffu}; }
};

// What a load is doing, for errors that name the file, the key and what was expected.
class LoadContext {
 public:
  LoadContext(Engine* engine, std::string file) : engine_(engine), file_(std::move(file)) {}

  Engine* engine() const { return engine_; }
  const std::string& file() const { return file_; }

  void PushKey(std::string_view k) { keys_.emplace_back(k); }
  void PopKey() { keys_.pop_back(); }
  std::string KeyPath() const;
  void Error(std::string_view expected, const Json& found);
  void ErrorText(std::string_view message);
  bool ok() const { return errors_.empty(); }
  void Merge(const LoadContext& inner) {
    errors_.insert(errors_.end(), inner.errors_.begin(), inner.errors_.end());
  }
  const std::vector<std::string>& errors() const { return errors_; }

  // Object references are resolved once every object of the scene or template exists. A template's
  // paths start at its root; one that starts with '/' starts at the top of the scene (or the running
  // scene) the template is built into, and is resolved once all of that exists.
  void SetOuter(LoadContext* outer) { outer_ = outer; }
  LoadContext& Outermost() { return outer_ ? outer_->Outermost() : *this; }
  using Resolver = std::function<GameObject*(std::string_view path)>;
  void SetResolver(Resolver r) { resolver_ = std::move(r); }
  void Defer(std::function<void()> f) { deferred_.push_back(std::move(f)); }
  void RunDeferred();
  GameObject* Resolve(std::string_view path) const { return resolver_ ? resolver_(path) : nullptr; }

 private:
  Engine* engine_;
  std::string file_;
  std::vector<std::string> keys_;
  std::vector<std::string> errors_;
  Resolver resolver_;
  std::vector<std::function<void()>> deferred_;
  LoadContext* outer_ = nullptr;
};

template <class T>
class Fields;

template <class T>
concept Describable = requires(Fields<T>& f) {
  T::Describe(f);
};

// Reads one JSON value into a field of type T; reports and returns false on a mismatch.
template <class T, class = void>
struct FieldCodec;

struct FieldInfo {
  std::string name;
  std::function<bool(void* obj, const Json&, LoadContext&)> read;
  std::function<Json(const void* obj)> write;
  // For a plain field of floats (a number, a vector, a colour): the float of an element (-1 for a
  // number), which an animation may key in place of reading the field; null for any other element.
  std::function<float*(void* obj, int element)> number;
};

inline float* FloatOf(float& v, int e) { return e < 0 ? &v : nullptr; }
inline float* FloatOf(Vec2& v, int e) { return e == 0 ? &v.x : e == 1 ? &v.y : nullptr; }
inline float* FloatOf(Vec3& v, int e) { return e == 0 ? &v.x : e == 1 ? &v.y : e == 2 ? &v.z : nullptr; }
inline float* FloatOf(Color& v, int e) {
  return e == 0 ? &v.r : e == 1 ? &v.g : e == 2 ? &v.b : e == 3 ? &v.a : nullptr;
}

struct StructInfo {
  std::vector<FieldInfo> fields;
  const FieldInfo* Find(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  // Reads a JSON object into obj: unknown keys are errors, missing keys keep their defaults.
  bool ReadObject(void* obj, const Json& j, LoadContext& ctx, std::string_view typeName,
                  const std::vector<std::string>& reservedKeys = {}) const;
};

struct TypeInfo : StructInfo {
  std::string typeName;
  std::function<std::unique_ptr<Behaviour>()> create;
  std::map<std::string, std::function<void(Behaviour&)>, std::less<>> methods;
  std::map<std::string, std::function<Routine(Behaviour&)>, std::less<>> routines;
};

template <class T>
class Fields {
 public:
  explicit Fields(StructInfo& info, TypeInfo* type = nullptr) : info_(info), type_(type) {}

  template <class M, class Base>
  Fields& Field(const char* name, M Base::*member) {
    static_assert(std::is_base_of_v<Base, T>);
    info_.fields.push_back(FieldInfo{
        name,
        [member, name](void* obj, const Json& j, LoadContext& ctx) {
          ctx.PushKey(name);
          bool ok = FieldCodec<M>::Read(j, static_cast<T*>(obj)->*member, ctx);
          ctx.PopKey();
          return ok;
        },
        [member](const void* obj) { return FieldCodec<M>::Write(static_cast<const T*>(obj)->*member); },
        {}});
    if constexpr (std::is_same_v<M, float> || std::is_same_v<M, Vec2> || std::is_same_v<M, Vec3> ||
                  std::is_same_v<M, Color>)
      info_.fields.back().number = [member](void* obj, int element) {
        return FloatOf(static_cast<T*>(obj)->*member, element);
      };
    return *this;
  }

  // A size: every component above zero (a float or a vector), else an error naming the field.
  template <class M, class Base>
  Fields& PositiveField(const char* name, M Base::*member) {
    Field(name, member);
    info_.fields.back().number = nullptr;  // every value goes through the check
    auto plain = std::move(info_.fields.back().read);
    info_.fields.back().read = [plain, member, name](void* obj, const Json& j, LoadContext& ctx) {
      if (!plain(obj, j, ctx)) return false;
      const M& v = static_cast<T*>(obj)->*member;
      bool ok;
      if constexpr (std::is_arithmetic_v<M>)
        ok = v > 0;
      else
        ok = v.x > 0 && v.y > 0;
      if (ok) return true;
      ctx.PushKey(name);
      ctx.Error("sizes above zero", j);
      ctx.PopKey();
      return false;
    };
    return *this;
  }

  // A field reached through a function, for fields that are not plain members (elements of an
  // array or a map member, named in a loop).
  template <class M>
  Fields& FieldRef(std::string name, std::function<M&(T&)> get) {
    info_.fields.push_back(FieldInfo{name,
                                     [get, name](void* obj, const Json& j, LoadContext& ctx) {
                                       ctx.PushKey(name);
                                       bool ok = FieldCodec<M>::Read(j, get(*static_cast<T*>(obj)), ctx);
                                       ctx.PopKey();
                                       return ok;
                                     },
                                     [get](const void* obj) {
                                       return FieldCodec<M>::Write(
                                           get(*static_cast<T*>(const_cast<void*>(obj))));
                                     },
                                     {}});
    return *this;
  }

  // An argument-less operation that buttons, animation events and data may call by name.
  template <class Base>
  Fields& Method(const char* name, void (Base::*fn)()) {
    if (type_) type_->methods[name] = [fn](Behaviour& b) { (static_cast<T&>(b).*fn)(); };
    return *this;
  }

  // A routine that may be started by name.
  template <class Base>
  Fields& NamedRoutine(const char* name, Routine (Base::*fn)()) {
    if (type_) type_->routines[name] = [fn](Behaviour& b) { return (static_cast<T&>(b).*fn)(); };
    return *this;
  }

 private:
  StructInfo& info_;
  TypeInfo* type_;
};

template <class T>
const StructInfo& StructInfoOf() {
  static const StructInfo info = [] {
    StructInfo i;
    Fields<T> f(i);
    T::Describe(f);
    return i;
  }();
  return info;
}

class Registry {
 public:
  template <class T>
  void Register() {
    static_assert(std::is_base_of_v<Behaviour, T>, "only behaviours are registered");
    auto info = std::make_unique<TypeInfo>();
    info->typeName = T::kTypeName;
    info->create = [] { return std::make_unique<T>(); };
    if constexpr (Describable<T>) {
      Fields<T> f(*info, info.get());
      T::Describe(f);
    }
    types_[info->typeName] = std::move(info);
  }
  const TypeInfo* Find(std::string_view typeName) const {
    auto it = types_.find(typeName);
    return it == types_.end() ? nullptr : it->second.get();
  }
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types_;
};

// ---- codecs ----

template <>
struct FieldCodec<bool> {
  static bool Read(const Json& j, bool& v, LoadContext& ctx) {
    if (!j.is_boolean()) return ctx.Error("a bool", j), false;
    v = j.get<bool>();
    return true;
  }
  static Json Write(bool v) { return v; }
};

// Larger numbers than any world, speed or time of the game holds; beyond float they become inf.
inline constexpr double kMaxContentNumber = 1e6;

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(const Json& j, T& v, LoadContext& ctx) {
    if constexpr (std::is_integral_v<T>) {
      if (!j.is_number_integer()) return ctx.Error("an integer", j), false;
      v = j.get<T>();
    } else {
      if (!j.is_number()) return ctx.Error("a number", j), false;
      v = j.get<T>();
      if (!(std::fabs(v) <= kMaxContentNumber)) return ctx.Error("a number within +-1e6", j), false;
    }
    return true;
  }
  static Json Write(T v) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static bool Read(const Json& j, std::string& v, LoadContext& ctx) {
    if (!j.is_string()) return ctx.Error("a string", j), false;
    v = j.get<std::string>();
    return true;
  }
  static Json Write(const std::string& v) { return v; }
};

template <>
struct FieldCodec<Vec2> {
  static bool Read(const Json& j, Vec2& v, LoadContext& ctx);
  static Json Write(Vec2 v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
  static bool Read(const Json& j, Vec3& v, LoadContext& ctx);
  static Json Write(Vec3 v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Color> {
  // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
  static bool Read(const Json& j, Color& v, LoadContext& ctx);
  static Json Write(Color v) { return Json::array({v.r, v.g, v.b, v.a}); }
};
template <>
struct FieldCodec<TemplateRef> {
  // {"template": "name"} or null; the name must be a template the build knows.
  static bool Read(const Json& j, TemplateRef& v, LoadContext& ctx);
  static Json Write(const TemplateRef& v) { return v.name.empty() ? Json() : Json(v.name); }
};
template <>
struct FieldCodec<LayerMask> {
  // A list of layer names, or a raw integer mask.
  static bool Read(const Json& j, LayerMask& v, LoadContext& ctx);
  static Json Write(LayerMask v) { return v.bits; }
};

// {"ref": "path/from/root"} (or null) names an object of the same scene or template; {"ref": "/path"}
// one of the scene. assign returns "" or what is wrong with the object found.
bool ReadObjectRef(const Json& j, LoadContext& ctx, std::function<std::string(GameObject*)> assign);

template <>
struct FieldCodec<Ref<GameObject>> {
  static bool Read(const Json& j, Ref<GameObject>& v, LoadContext& ctx) {
    return ReadObjectRef(j, ctx, [&v](GameObject* g) {
      v = g;
      return std::string();
    });
  }
  static Json Write(const Ref<GameObject>& v) { return v ? Json(v->Path()) : Json(); }
};
template <>
struct FieldCodec<Ref<Transform>> {
  static bool Read(const Json& j, Ref<Transform>& v, LoadContext& ctx) {
    return ReadObjectRef(j, ctx, [&v](GameObject* g) {
      v = g ? &g->transform() : nullptr;
      return std::string();
    });
  }
  static Json Write(const Ref<Transform>& v) { return v ? Json(v->gameObject().Path()) : Json(); }
};
template <class B>
struct FieldCodec<Ref<B>, std::enable_if_t<std::is_base_of_v<Behaviour, B>>> {
  static bool Read(const Json& j, Ref<B>& v, LoadContext& ctx) {
    return ReadObjectRef(j, ctx, [&v](GameObject* g) {
      B* b = g ? g->GetComponent<B>() : nullptr;
      v = b;
      return g && !b ? "object '" + g->Path() + "' has no " + B::kTypeName : std::string();
    });
  }
  static Json Write(const Ref<B>& v) { return v ? Json(v->gameObject().Path()) : Json(); }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static bool Read(const Json& j, std::vector<E>& v, LoadContext& ctx) {
    if (!j.is_array()) return ctx.Error("a list", j), false;
    v.clear();
    v.resize(j.size());
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.PushKey("[" + std::to_string(i) + "]");
      ok = FieldCodec<E>::Read(j[i], v[i], ctx) && ok;
      ctx.PopKey();
    }
    return ok;
  }
  static Json Write(const std::vector<E>& v) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(FieldCodec<E>::Write(e));
    return a;
  }
};

template <class S>
struct FieldCodec<S, std::enable_if_t<Describable<S> && !std::is_base_of_v<Behaviour, S>>> {
  static bool Read(const Json& j, S& v, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Error("an object", j), false;
    return StructInfoOf<S>().ReadObject(&v, j, ctx, "field group");
  }
  static Json Write(const S& v) {
    Json o = Json::object();
    for (auto& f : StructInfoOf<S>().fields) o[f.name] = f.write(&v);
    return o;
  }
};

}  // namespace bv
