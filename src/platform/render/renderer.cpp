#include "platform/render/renderer.h"

#include <cmath>

namespace bv {

Affine2 LocalToWorld(const Transform& t) {
  Affine2 m;
  for (const Transform* p = &t; p; p = p->parent()) {
    // Scale, then turn, then move, as Transform::TransformPoint does; most levels are not turned.
    Vec3 s = p->localScale(), o = p->localPosition();
    float cs = 1, sn = 0;
    if (float deg = p->localRotation(); deg != 0) {
      float r = deg * kDeg2Rad;
      cs = std::cos(r);
      sn = std::sin(r);
    }
    Affine2 local{s.x * cs, s.x * sn, -s.y * sn, s.y * cs, o.x, o.y};
    m = local * m;
  }
  return m;
}

Affine2 Renderer2D::LocalToWorld() const { return bv::LocalToWorld(transform()); }

void Renderer2D::LookBase(LookHash& h) const {
  Affine2 m = LocalToWorld();
  h.Bytes(&m, sizeof m);
  h.Mix(static_cast<uint32_t>(sortingOrder));
  h.Add(color);
}

Color Shade(Color c, float f) {
  if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
  float t = f - 1;
  return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

}  // namespace bv
