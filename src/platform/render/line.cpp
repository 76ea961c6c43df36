/*
 * Strokes a polyline on the canvas: Draw maps the points to pixels, widens them into contours and
 * fills those in one call. Look hashes the inputs Draw uses from this class, so an edit to one of
 * them shows in the hash.
 */
#include "platform/render/line.h"

namespace bv {

void LineRenderer::Describe(Fields<LineRenderer>& f) {
  DescribeBase(f);
  f.Field("points", &LineRenderer::points)
      .Field("width", &LineRenderer::width)
      .Field("loop", &LineRenderer::loop)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace);
}

void LineRenderer::SetPosition(int i, Vec3 p) {
  if (i >= 0 && i < positionCount()) points[static_cast<size_t>(i)] = p.xy();
}

Vec3 LineRenderer::GetPosition(int i) const {
  return i >= 0 && i < positionCount() ? Vec3(points[static_cast<size_t>(i)]) : Vec3{};
}

bool LineRenderer::Look(LookHash& h) const {
  LookBase(h);
  h.Mix(points.size());
  h.Bytes(points.data(), points.size() * sizeof(Vec2));
  h.Add(width);
  // Shift binds tighter than or: loop is bit 0 and useWorldSpace bit 1, so both set mixes 3.
  h.Mix(loop | useWorldSpace << 1);
  return true;
}

void LineRenderer::Draw(DrawContext& ctx) {
  if (points.empty()) return;
  Affine2 m = useWorldSpace ? ctx.worldToCanvas : ctx.worldToCanvas * LocalToWorld();
  std::vector<Vec2> px;
  px.reserve(points.size());
  for (auto& p : points) px.push_back(m.Apply(p));
  std::vector<Contour> c;
  Canvas::Stroke(c, px, width * ctx.pixelsPerUnit, loop);
  ctx.canvas.Fill(c, color);
}

}  // namespace bv
