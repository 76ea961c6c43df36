// A line through points, with a width in world units (a rope, a laser, a trail).
#pragma once

#include <vector>

#include "platform/render/renderer.h"

namespace bv {

class LineRenderer : public Renderer2D {
  BV_BEHAVIOUR(LineRenderer)
 public:
  std::vector<Vec2> points;
  float width = 0.08f;
  bool loop = false;
  bool useWorldSpace = true;  // false: points are in the object's local units
  static void Describe(Fields<LineRenderer>& f);

  int positionCount() const { return static_cast<int>(points.size()); }
  void SetPositionCount(int n) { points.resize(static_cast<size_t>(std::max(0, n))); }
  // Out-of-range indices are ignored (read as the origin).
  void SetPosition(int i, Vec3 p);
  Vec3 GetPosition(int i) const;
  void Draw(DrawContext& ctx) override;
  bool Look(LookHash& h) const override;
};

}  // namespace bv
