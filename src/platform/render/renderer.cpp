#include "platform/render/renderer.h"

namespace bv {

Affine2 Renderer2D::LocalToWorld() const {
  const Transform& t = transform();
  Vec2 o = t.TransformPoint({0, 0, 0}).xy();
  Vec2 ex = t.TransformPoint({1, 0, 0}).xy() - o;
  Vec2 ey = t.TransformPoint({0, 1, 0}).xy() - o;
  return {ex.x, ex.y, ey.x, ey.y, o.x, o.y};
}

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
