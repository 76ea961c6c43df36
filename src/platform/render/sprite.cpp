/*
 * Turns a shape name, size and points into an outline and fills it through the draw target, the
 * outline colour first and the body over it. Drawing remembers the parsed name, while LocalContour
 * is const and parses afresh. Look must hash each field that Draw reads, or a kept picture would
 * go stale.
 */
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

SpriteRenderer::Shape SpriteRenderer::ParseShape(std::string_view name) {
  if (name == "circle") return Shape::Circle;
  if (name == "roundedRect") return Shape::RoundedRect;
  if (name == "polygon") return Shape::Polygon;
  return Shape::Rect;
}

SpriteRenderer::Shape SpriteRenderer::Kind() {
  // Both cached fields start as rect, so a default sprite is not parsed at all.
  if (shape != parsedName_) {
    parsedName_ = shape;
    parsed_ = ParseShape(shape);
  }
  return parsed_;
}

using Shape = SpriteRenderer::Shape;

// Builds the outline into out; rects and polygons reuse its storage.
static void ShapeContour(Contour& out, Shape kind, const Affine2& m, Vec2 size, float radius,
                         const std::vector<Vec2>& points, float grow) {
  // Size 2 by 1 with grow 0.1 gives half sizes 1.1 and 0.6; a polygon ignores both and uses its
  // points.
  Vec2 h{size.x * 0.5f + grow, size.y * 0.5f + grow};
  switch (kind) {
    case Shape::Circle:
      out = Canvas::Ellipse(m, h.x, h.y);
      return;
    case Shape::RoundedRect:
      out = Canvas::RoundedRect(m, -h, h, radius + grow);
      return;
    case Shape::Polygon:
      out.resize(points.size());
      for (size_t i = 0; i < points.size(); ++i) out[i] = m.Apply(points[i]);
      return;
    case Shape::Rect:
      out.assign({m.Apply(-h), m.Apply({h.x, -h.y}), m.Apply(h), m.Apply({-h.x, h.y})});
      return;
  }
}

// A circle under a map without rotation or uneven scale is the target's circle (the same points).
static bool FillAsCircle(DrawTarget& t, const Affine2& m, Vec2 size, float grow, Color c) {
  // Only magnitudes are compared, so a mirrored circle passes too. Size 2 under scale 3 with grow
  // 0.5 gives radius 4.5.
  if (size.x != size.y || m.b != 0 || m.c != 0 || std::fabs(m.a) != std::fabs(m.d)) return false;
  t.FillCircle({m.tx, m.ty}, (size.x * 0.5f + grow) * std::fabs(m.a), 0, c);
  return true;
}

Contour SpriteRenderer::LocalContour() const {
  Contour c;
  ShapeContour(c, ParseShape(shape), Affine2{}, size, cornerRadius, points, 0);
  return c;
}

bool SpriteRenderer::Look(LookHash& h) const {
  LookBase(h);
  h.Add(shape);
  h.Add(size);
  h.Add(cornerRadius);
  // The count goes in ahead of the points, so lists of different length hash apart even when the
  // rest agrees.
  h.Mix(points.size());
  h.Bytes(points.data(), points.size() * sizeof(Vec2));
  h.Add(outlineColor);
  h.Add(outlineWidth);
  h.Mix(flipX);
  return true;
}

// Fills the shape grown by grow; ellipses and rounded rects go to the target as such.
static void FillShape(DrawContext& ctx, Shape kind, const Affine2& m, const SpriteRenderer& s, float grow,
                      Color c) {
  Vec2 h{s.size.x * 0.5f + grow, s.size.y * 0.5f + grow};
  if (kind == Shape::Circle) {
    if (!FillAsCircle(ctx.canvas, m, s.size, grow, c)) ctx.canvas.FillEllipse(m, h.x, h.y, c);
  } else if (kind == Shape::RoundedRect) {
    ctx.canvas.FillRoundedRect(m, -h, h, s.cornerRadius + grow, c);
  } else {
    ShapeContour(ctx.scratch, kind, m, s.size, s.cornerRadius, s.points, grow);
    ctx.canvas.Fill(ctx.scratch, c);
  }
}

void SpriteRenderer::Draw(DrawContext& ctx) {
  Affine2 m = ctx.worldToCanvas * LocalToWorld();
  // Multiplied on the right, so the mirror acts in local units about the object's origin, before
  // its turn and position.
  if (flipX) m = m * Affine2::Scale({-1, 1});
  Shape kind = Kind();
  if (outlineWidth > 0 && outlineColor.a > 0) {
    if (kind == Shape::Polygon) {
      Contour& c = ctx.scratch;
      std::vector<Contour> stroke;
      ShapeContour(c, kind, m, size, cornerRadius, points, 0);
      // The root of the determinant is the mean scale: axes scaled 2 and 8 give 4, so a width of
      // 0.1 becomes 0.4 pixels.
      float px = outlineWidth * std::sqrt(std::fabs(m.Determinant()));
      Canvas::Stroke(stroke, c, px * 2, true);
      stroke.push_back(c);
      ctx.canvas.Fill(stroke, outlineColor);
    } else {
      FillShape(ctx, kind, m, *this, outlineWidth, outlineColor);
    }
  }
  // Drawn last, over an outline that also covers the inside: a translucent body lets the outline
  // colour show through.
  FillShape(ctx, kind, m, *this, 0, color);
}

}  // namespace bv
