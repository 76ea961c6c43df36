// A skill object field of the fighter: either an attack object the fighter holds (a hit box of its
// own hierarchy) or the template that a spawn copies. In data: {"ref": "path"} or {"template": "name"}.
#pragma once

#include "platform/core/fields.h"

namespace bv {

struct SkillObject {
  Ref<GameObject> object;
  TemplateRef templ;
  bool empty() const { return !object && templ.empty(); }
};

template <>
struct FieldCodec<SkillObject> {
  static bool Read(const Json& j, SkillObject& v, LoadContext& ctx) {
    v = {};
    if (j.is_null()) return true;
    if (j.is_object() && j.contains("template")) return FieldCodec<TemplateRef>::Read(j, v.templ, ctx);
    return FieldCodec<Ref<GameObject>>::Read(j, v.object, ctx);
  }
  static Json Write(const SkillObject& v) {
    if (!v.templ.empty()) return FieldCodec<TemplateRef>::Write(v.templ);
    return FieldCodec<Ref<GameObject>>::Write(v.object);
  }
};

}  // namespace bv
