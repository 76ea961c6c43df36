/*
 * Composes an object's scale, turn and position into maps to the world, and feeds the result to
 * the look hash along with order and colour.
 */
#include "platform/render/renderer.h"

#include <cmath>

namespace bv {

// Most levels are not turned: no trigonometry for them.
Affine2 LocalAffine(const Transform& t) {
  Vec3 s = t.localScale(), o = t.localPosition();
  float cs = 1, sn = 0;
  if (float deg = t.localRotation(); deg != 0) {
    float r = deg * kDeg2Rad;
    cs = std::cos(r);
    sn = std::sin(r);
  }
  return {s.x * cs, s.x * sn, -s.y * sn, s.y * cs, o.x, o.y};
}

Affine2 LocalToWorld(const Transform& t) {
  Affine2 m = LocalAffine(t);
  // Each parent's map goes on the left, so the child's applies first.
  for (const Transform* p = t.parent(); p; p = p->parent()) m = LocalAffine(*p) * m;
  return m;
}

void Renderer2D::LookBase(LookHash& h) const {
  Affine2 m = LocalToWorld();
  h.Bytes(&m, sizeof m);
  h.Mix(static_cast<uint32_t>(sortingOrder));
  h.Add(color);
}

Color Shade(Color c, float f) {
  if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
  // A factor of 1.5 takes 0.5 halfway to white, 0.75.
  float t = f - 1;
  return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

}  // namespace bv
