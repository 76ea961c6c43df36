#include "platform/render/sprite.h"

#include "platform/core/log.h"

namespace bv {

void SpriteRenderer::Describe(Fields<SpriteRenderer>& f) {
  DescribeBase(f);
  f.Field("shape", &SpriteRenderer::shape)
      .Field("size", &SpriteRenderer::size)
      .Field("cornerRadius", &SpriteRenderer::cornerRadius)
      .Field("points", &SpriteRenderer::points)
      .Field("outlineColor", &SpriteRenderer::outlineColor)
      .Field("outlineWidth", &SpriteRenderer::outlineWidth)
      .Field("flipX", &SpriteRenderer::flipX);
}

static Contour ShapeContour(const std::string& shape, const Affine2& m, Vec2 size, float radius,
                            const std::vector<Vec2>& points, float grow) {
  Vec2 h{size.x * 0.5f + grow, size.y * 0.5f + grow};
  if (shape == "circle") return Canvas::Ellipse(m, h.x, h.y);
  if (shape == "roundedRect") return Canvas::RoundedRect(m, -h, h, radius + grow);
  if (shape == "polygon") {
    Contour c;
    for (auto& p : points) c.push_back(m.Apply(p));
    return c;
  }
  return Canvas::Rect(m, -h, h);
}

// A circle under a map without rotation or uneven scale is the target's circle (the same points).
static bool FillAsCircle(DrawTarget& t, const std::string& shape, const Affine2& m, Vec2 size, float grow,
                         Color c) {
  if (shape != "circle" || size.x != size.y || m.b != 0 || m.c != 0 || std::fabs(m.a) != std::fabs(m.d))
    return false;
  t.FillCircle({m.tx, m.ty}, (size.x * 0.5f + grow) * std::fabs(m.a), 0, c);
  return true;
}

Contour SpriteRenderer::LocalContour() const {
  return ShapeContour(shape, Affine2{}, size, cornerRadius, points, 0);
}

bool SpriteRenderer::Look(LookHash& h) const {
  LookBase(h);
  h.Add(shape);
  h.Add(size);
  h.Add(cornerRadius);
  h.Mix(points.size());
  h.Bytes(points.data(), points.size() * sizeof(Vec2));
  h.Add(outlineColor);
  h.Add(outlineWidth);
  h.Mix(flipX);
  return true;
}

void SpriteRenderer::Draw(DrawContext& ctx) {
  Affine2 m = ctx.worldToCanvas * LocalToWorld();
  if (flipX) m = m * Affine2::Scale({-1, 1});
  if (outlineWidth > 0 && outlineColor.a > 0) {
    if (shape == "polygon") {
      std::vector<Contour> stroke;
      Contour c = ShapeContour(shape, m, size, cornerRadius, points, 0);
      float px = outlineWidth * std::sqrt(std::fabs(m.Determinant()));
      Canvas::Stroke(stroke, c, px * 2, true);
      stroke.push_back(c);
      ctx.canvas.Fill(stroke, outlineColor);
    } else if (!FillAsCircle(ctx.canvas, shape, m, size, outlineWidth, outlineColor)) {
      ctx.canvas.Fill(ShapeContour(shape, m, size, cornerRadius, points, outlineWidth), outlineColor);
    }
  }
  if (!FillAsCircle(ctx.canvas, shape, m, size, 0, color))
    ctx.canvas.Fill(ShapeContour(shape, m, size, cornerRadius, points, 0), color);
}

}  // namespace bv
