// The base of everything drawn in the world, and what a renderer is given to draw with.
// Renderers draw in ascending sortingOrder; equal orders keep creation order.
#pragma once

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
};

class Renderer2D : public Behaviour {
 public:
  int sortingOrder = 0;
  Color color{1, 1, 1, 1};
  virtual void Draw(DrawContext& ctx) = 0;

  // Local units of this object to world units.
  Affine2 LocalToWorld() const;

 protected:
  template <class T>
  static void DescribeBase(Fields<T>& f) {
    f.Field("sortingOrder", &T::sortingOrder).Field("color", &T::color);
  }
};

// Colour helpers shared by the renderers.
Color Shade(Color c, float factor);  // factor < 1 darker, > 1 lighter; alpha kept
Color WithAlpha(Color c, float a);

}  // namespace bv
