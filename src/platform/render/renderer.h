// The base of everything drawn in the world, and what a renderer is given to draw with.
// Renderers draw in ascending sortingOrder; equal orders keep creation order.
#pragma once

#include <bit>
#include <cstring>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/render/draw_target.h"

namespace bv {

class Camera;

struct DrawContext {
  DrawTarget& canvas;
  const Camera& camera;
  Affine2 worldToCanvas;
  float pixelsPerUnit = 1;
  double time = 0;  // unscaled seconds, for pulsing effects
  Contour scratch;  // an outline a renderer may build into, its storage kept through the frame
};

// Local units of a transform to its parent's: scale, then turn, then move, as
// Transform::TransformPoint does.
Affine2 LocalAffine(const Transform& t);
// Local units of a transform to world units, composed in one walk up its parents.
Affine2 LocalToWorld(const Transform& t);

// A hash of what a renderer's picture depends on.
struct LookHash {
  uint64_t value = 0x243f6a8885a308d3ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (; n >= 8; n -= 8, b += 8) {
      uint64_t w;
      std::memcpy(&w, b, 8);
      Mix(w);
    }
    uint64_t w = 0;
    if (n > 0) std::memcpy(&w, b, n);  // an empty vector's data may be null
    Mix(w ^ n << 56);
  }
  void Add(float f) { Mix(std::bit_cast<uint32_t>(f)); }
  void Add(Vec2 v) { Mix(std::bit_cast<uint32_t>(v.x) | uint64_t{std::bit_cast<uint32_t>(v.y)} << 32); }
  void Add(Color c) { Bytes(&c, sizeof c); }
  void Add(std::string_view s) { Bytes(s.data(), s.size()); }
  void Mix(uint64_t w) {
    value = (value ^ w) * 0x9e3779b97f4a7c15ull;
    value ^= value >> 31;
  }
};

class Renderer2D : public Behaviour {
 public:
  int sortingOrder = 0;
  Color color{1, 1, 1, 1};
  virtual void Draw(DrawContext& ctx) = 0;
  // For renderers whose picture depends only on their own fields and transform, and the camera only
  // through worldToCanvas (no time, no other object): adds all of that to the hash and returns true,
  // so that a frame may keep their pixels while it stays the same. Others return false.
  virtual bool Look(LookHash& /*h*/) const { return false; }

  // Local units of this object to world units.
  Affine2 LocalToWorld() const { return bv::LocalToWorld(transform()); }

 protected:
  // The fields every renderer shares and the transform, for Look.
  void LookBase(LookHash& h) const;

  template <class T>
  static void DescribeBase(Fields<T>& f) {
    f.Field("sortingOrder", &T::sortingOrder).Field("color", &T::color);
  }
};

// Colour helpers shared by the renderers.
Color Shade(Color c, float factor);  // factor < 1 darker, > 1 lighter; alpha kept
Color WithAlpha(Color c, float a);

}  // namespace bv
