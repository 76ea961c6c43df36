#include "platform/render/geometry.h"

#include <algorithm>
#include <cmath>

namespace bv {

namespace {

uint8_t Byte(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

struct Rgb {
  uint8_t r, g, b;
};
Rgb ToRgb(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b)}; }

GeometryVertex Vertex(Vec2 p, Rgb c, uint8_t a, Vec2 uv) { return {p, c.r, c.g, c.b, a, uv}; }

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

struct Box {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool Overlaps(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

}  // namespace

void GeometryBatch::Begin(int width, int height, Vec2 whiteUv) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  white_ = whiteUv;
  vertices_.clear();
  indices_.clear();
  segments_.clear();
}

size_t GeometryBatch::layers() const {
  return static_cast<size_t>(std::count_if(segments_.begin(), segments_.end(), [](const GeometrySegment& s) {
    return s.kind == GeometrySegment::Kind::Layer;
  }));
}

GeometrySegment& GeometryBatch::Segment(GeometrySegment::Kind kind) {
  if (kind == GeometrySegment::Kind::Atlas && !segments_.empty() &&
      segments_.back().kind == GeometrySegment::Kind::Atlas)
    return segments_.back();
  GeometrySegment s;
  s.kind = kind;
  s.firstIndex = static_cast<int>(indices_.size());
  segments_.push_back(s);
  return segments_.back();
}

void GeometryBatch::Clear(Color c) { VerticalGradient(c, c); }

void GeometryBatch::VerticalGradient(Color top, Color bottom) {
  // Everything drawn so far is covered.
  vertices_.clear();
  indices_.clear();
  segments_.clear();
  // The software canvas gives row y the colour at y / (h - 1); the corners extend that to the edges.
  float h = static_cast<float>(height_), w = static_cast<float>(width_);
  float t0 = height_ > 1 ? -0.5f / (h - 1) : 0, t1 = height_ > 1 ? (h - 0.5f) / (h - 1) : 0;
  Rgb a = ToRgb(Color::Lerp(top, bottom, t0)), b = ToRgb(Color::Lerp(top, bottom, t1));
  int base = static_cast<int>(vertices_.size());
  vertices_.push_back(Vertex({0, 0}, a, 255, white_));
  vertices_.push_back(Vertex({w, 0}, a, 255, white_));
  vertices_.push_back(Vertex({w, h}, b, 255, white_));
  vertices_.push_back(Vertex({0, h}, b, 255, white_));
  GeometrySegment& s = Segment(GeometrySegment::Kind::Atlas);
  for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
  s.indexCount = static_cast<int>(indices_.size()) - s.firstIndex;
}

void GeometryBatch::Quad(Vec2 mn, Vec2 mx, Vec2 uv0, Vec2 uv1, Color c) {
  float alpha = Clamp01(c.a);
  if (alpha <= 0 || mx.x <= 0 || mx.y <= 0 || mn.x >= width_ || mn.y >= height_) return;
  LayQuad(mn, {mx.x, mn.y}, mx, {mn.x, mx.y}, uv0, uv1, c);
}

void GeometryBatch::LayQuad(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Vec2 uv0, Vec2 uv1, Color c) {
  Rgb rgb = ToRgb(c);
  uint8_t a = Byte(c.a);
  // Particles and shots make thousands a frame: appended whole, not grown and then written over.
  int b = static_cast<int>(vertices_.size());
  const GeometryVertex quad[4] = {Vertex(p0, rgb, a, uv0), Vertex(p1, rgb, a, {uv1.x, uv0.y}),
                                  Vertex(p2, rgb, a, uv1), Vertex(p3, rgb, a, {uv0.x, uv1.y})};
  vertices_.insert(vertices_.end(), quad, quad + 4);
  GeometrySegment& s = Segment(GeometrySegment::Kind::Atlas);  // a new one starts at the quad
  const int corners[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
  indices_.insert(indices_.end(), corners, corners + 6);
  s.indexCount = static_cast<int>(indices_.size()) - s.firstIndex;
}

namespace {

// The radius of the disc of a regular n-gon's area, per unit of its corner radius.
constexpr size_t kMaxDiscPoints = 96;
struct DiscFactors {
  DiscFactors() {
    for (size_t n = 3; n <= kMaxDiscPoints; ++n) {
      double t = 2 * 3.14159265358979323846 / static_cast<double>(n);
      f[n] = static_cast<float>(std::sqrt(std::sin(t) / t));
    }
  }
  float f[kMaxDiscPoints + 1] = {};
};

}  // namespace

// A regular polygon of many points (as the circle builders make) is drawn as a disc of the same area.
bool GeometryBatch::DrawAsDisc(const Contour& ct, Color c) {
  size_t n = ct.size();
  if (n < 8 || n > kMaxDiscPoints) return false;
  // Quick outs before the full test: a point across from the first lies at the circle's width.
  Vec2 across = ct[n / 2] - ct[0];
  float span2 = across.SqrLength();
  if (!(span2 > 0.25f * 3.5f) || span2 > 4 * kMaxDiscRadius * kMaxDiscRadius * 1.01f) return false;
  Vec2 center{0, 0};
  for (const Vec2& p : ct) center = center + p;
  center = center * (1.0f / static_cast<float>(n));
  float r2 = (ct[0] - center).SqrLength();
  if (!(r2 > 0.25f) || r2 > kMaxDiscRadius * kMaxDiscRadius) return false;
  // Every point at the same distance and every side of the same length (an ellipse or a rounded
  // square fails here).
  float side = (ct[1] - ct[0]).SqrLength();
  float rTol = r2 * 2e-3f, sTol = side * 4e-3f;
  Vec2 prev = ct[n - 1];
  for (size_t i = 0; i < n; ++i) {
    Vec2 p = ct[i];
    if (!(std::fabs((p - center).SqrLength() - r2) <= rTol) ||
        !(std::fabs((p - prev).SqrLength() - side) <= sTol))
      return false;
    prev = p;
  }
  return DiscQuad(center, std::sqrt(r2), n, c);
}

bool GeometryBatch::DiscQuad(Vec2 center, float polygonRadius, size_t n, Color c) {
  if (center.x < -kMaxDiscRadius - 2 || center.y < -kMaxDiscRadius - 2 ||
      center.x > width_ + kMaxDiscRadius + 2 || center.y > height_ + kMaxDiscRadius + 2)
    return true;  // off the target: nothing to draw
  static const DiscFactors factors;
  float radius = polygonRadius * factors.f[n];
  Vec2 uv0, uv1;
  int size = 0;
  if (!discs_->Disc(radius, uv0, uv1, size)) return false;
  Vec2 half{size * 0.5f, size * 0.5f};
  Quad(center - half, center + half, uv0, uv1, c);
  return true;
}

void GeometryBatch::FillCircle(Vec2 centre, float radius, int segments, Color c) {
  // The same bounds DrawAsDisc would find the circle's outline in.
  size_t n = static_cast<size_t>(segments > 0 ? segments : Canvas::CircleSegments(radius));
  if (discs_ && n >= 8 && n <= kMaxDiscPoints && radius > 0.5f && radius <= kMaxDiscRadius &&
      std::isfinite(centre.x) && std::isfinite(centre.y) && Clamp01(c.a) > 0.002f && width_ > 0 &&
      height_ > 0 && DiscQuad(centre, radius, n, c))
    return;
  Contour ct = Canvas::Circle(centre, radius, segments);
  Fill(&ct, 1, c);
}

bool GeometryBatch::MappedDisc(const Affine2& e, size_t n, MappedDiscRef& out) {
  if (!discs_ || n < 3 || n > kMaxDiscPoints || !std::isfinite(e.a + e.b + e.c + e.d + e.tx + e.ty))
    return false;
  // The longer semi-axis in pixels picks the disc, so its soft edge is at most a pixel wide.
  float p = e.a * e.a + e.b * e.b + e.c * e.c + e.d * e.d, q = e.Determinant();
  float major = std::sqrt(0.5f * (p + std::sqrt(std::max(0.0f, p * p - 4 * q * q))));
  if (!(major > 0.5f) || major > kMaxDiscRadius || std::fabs(q) < 1e-6f) return false;
  static const DiscFactors factors;
  int size = 0;
  if (!discs_->Disc(major * factors.f[n], out.uv0, out.uv1, size)) return false;
  out.reach = major;
  out.half = size * 0.5f / major;  // the texture's half side in units of the circle
  return true;
}

void GeometryBatch::LayMappedDisc(const Affine2& e, const MappedDiscRef& d, Color c) {
  float alpha = Clamp01(c.a);
  float far = d.reach * d.half * 1.5f + 2;
  if (alpha <= 0 || e.tx < -far || e.ty < -far || e.tx > width_ + far || e.ty > height_ + far) return;
  Vec2 x = e.ApplyVector({d.half, 0}), y = e.ApplyVector({0, d.half}), o{e.tx, e.ty};
  LayQuad(o - x - y, o + x - y, o + x + y, o - x + y, d.uv0, d.uv1, c);
}

void GeometryBatch::FillEllipse(const Affine2& m, float rx, float ry, Color c) {
  if (Clamp01(c.a) <= 0.002f || width_ == 0 || height_ == 0) return;
  float scale = std::sqrt(std::fabs(m.Determinant()));
  size_t n = static_cast<size_t>(Canvas::CircleSegments(std::max(rx, ry) * scale));
  Affine2 e = m * Affine2::Scale({rx, ry});
  MappedDiscRef d;
  if (MappedDisc(e, n, d)) return LayMappedDisc(e, d, c);
  Contour ct = Canvas::Ellipse(m, rx, ry);
  Fill(&ct, 1, c);
}

void GeometryBatch::FillRoundedRect(const Affine2& m, Vec2 mn, Vec2 mx, float radius, Color c) {
  float r = std::min({radius, (mx.x - mn.x) * 0.5f, (mx.y - mn.y) * 0.5f});
  float scale = std::sqrt(std::fabs(m.Determinant()));
  // The corners are quarters of a circle of this many points; all four share one disc.
  size_t n = 4 * static_cast<size_t>(Canvas::CornerSegments(r * scale));
  const Vec2 corners[4] = {
      {mx.x - r, mn.y + r}, {mx.x - r, mx.y - r}, {mn.x + r, mx.y - r}, {mn.x + r, mn.y + r}};
  MappedDiscRef d;
  // Translucent pieces would blend twice where they overlap: those keep the outline.
  if (!(r > 0 && Clamp01(c.a) >= 0.999f && width_ > 0 && height_ > 0 &&
        MappedDisc(m * Affine2::Translate(corners[0]) * Affine2::Scale({r, r}), n, d))) {
    Contour ct = Canvas::RoundedRect(m, mn, mx, radius);
    Fill(&ct, 1, c);
    return;
  }
  // The octagon through the corners' ends, its cut corners under the discs.
  rect_ = {m.Apply({mn.x + r, mn.y}), m.Apply({mx.x - r, mn.y}), m.Apply({mx.x, mn.y + r}),
           m.Apply({mx.x, mx.y - r}), m.Apply({mx.x - r, mx.y}), m.Apply({mn.x + r, mx.y}),
           m.Apply({mn.x, mx.y - r}), m.Apply({mn.x, mn.y + r})};
  Fill(&rect_, 1, c);
  // Corners meet where the radius is half a side (a stadium): one disc each.
  for (size_t i = 0; i < 4; ++i) {
    const Vec2& k = corners[i];
    bool laid = false;
    for (size_t j = 0; j < i; ++j) laid = laid || (corners[j].x == k.x && corners[j].y == k.y);
    if (!laid) LayMappedDisc(m * Affine2::Translate(k) * Affine2::Scale({r, r}), d, c);
  }
}

void GeometryBatch::FillCapsules(const CapsuleShape* parts, size_t count, Color c) {
  auto finite = [](Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); };
  bool quick = discs_ && Clamp01(c.a) >= 0.999f && width_ > 0 && height_ > 0;
  for (size_t i = 0; i < count && quick; ++i)
    quick = parts[i].radius > 0.5f && parts[i].radius <= kMaxDiscRadius && finite(parts[i].a) &&
            (parts[i].circle || finite(parts[i].b));
  if (!quick) {
    // Translucent parts must be unioned before they blend: as outlines.
    std::vector<Contour> outlines = Outlines(parts, count);
    Fill(outlines.data(), outlines.size(), c);
    return;
  }
  ends_.clear();
  // A disc where the outline's round end is (once per point and radius); false when there is none.
  auto end = [&](Vec2 at, float r, size_t points) {
    for (const auto& e : ends_)
      if (e.first.x == at.x && e.first.y == at.y && e.second == r) return true;
    if (!DiscQuad(at, r, points, c)) return false;
    ends_.push_back({at, r});
    return true;
  };
  for (size_t i = 0; i < count; ++i) {
    const CapsuleShape& p = parts[i];
    bool ok;
    if (p.circle) {
      ok = end(p.a, p.radius, static_cast<size_t>(Canvas::CircleSegments(p.radius)));
    } else {
      // The outline's ends are half circles of this many sides.
      size_t per = static_cast<size_t>(Canvas::CapsuleSegments(p.radius));
      Vec2 d = p.b - p.a;
      float len = d.Length();
      ok = end(p.a, p.radius, 2 * per) && (len <= 1e-3f || end(p.b, p.radius, 2 * per));
      if (ok && len > 1e-3f) {
        Vec2 side = Vec2{-d.y, d.x} * (p.radius / len);
        rect_ = {p.a + side, p.b + side, p.b - side, p.a - side};
        Fill(&rect_, 1, c);
      }
    }
    if (!ok) {
      Contour outline = p.Outline();
      Fill(&outline, 1, c);
    }
  }
}

void GeometryBatch::Fill(const Contour* contours, size_t count, Color c) {
  float alpha = Clamp01(c.a);
  if (alpha <= 0.002f || width_ == 0 || height_ == 0) return;
  if (discs_ && count == 1 && DrawAsDisc(contours[0], c)) return;
  // Boxes of the contours that reach the target; one bad point drops the fill, as on the canvas.
  constexpr size_t kBoxes = 32;
  Box boxes[kBoxes], all;
  size_t visible = 0;
  for (size_t k = 0; k < count; ++k) {
    Box b;
    for (const Vec2& p : contours[k]) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
      b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
      b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
    }
    if (contours[k].size() < 3 || b.x1 < -1 || b.y1 < -1 || b.x0 > width_ + 1 || b.y0 > height_ + 1) continue;
    if (visible < kBoxes) boxes[visible] = b;
    ++visible;
    all.x0 = std::min(all.x0, b.x0), all.x1 = std::max(all.x1, b.x1);
    all.y0 = std::min(all.y0, b.y0), all.y1 = std::max(all.y1, b.y1);
  }
  if (visible == 0) return;
  // Overlapping translucent contours would blend twice where they meet: they go through a layer.
  bool overlap = false;
  if (alpha < 0.999f && visible > 1) {
    overlap = visible > kBoxes;
    for (size_t i = 0; i < visible && !overlap; ++i)
      for (size_t j = i + 1; j < visible && !overlap; ++j) overlap = boxes[i].Overlaps(boxes[j]);
  }
  Rgb rgb = ToRgb(c);
  uint32_t packed = rgb.r | rgb.g << 8 | rgb.b << 16;
  size_t at;
  if (overlap) {
    GeometrySegment& s = Segment(GeometrySegment::Kind::Layer);
    int x0 = std::max(0, static_cast<int>(std::floor(all.x0)) - 1);
    int y0 = std::max(0, static_cast<int>(std::floor(all.y0)) - 1);
    int x1 = std::min(width_, static_cast<int>(std::ceil(all.x1)) + 2);
    int y1 = std::min(height_, static_cast<int>(std::ceil(all.y1)) + 2);
    s.bounds = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    s.r = rgb.r, s.g = rgb.g, s.b = rgb.b;
    s.alpha = alpha;
    at = segments_.size() - 1;
  } else {
    Segment(GeometrySegment::Kind::Atlas);
    at = segments_.size() - 1;
  }
  for (size_t k = 0; k < count; ++k)
    if (contours[k].size() >= 3)
      Contour1(contours[k].data(), contours[k].size(), packed, overlap ? 1 : alpha);
  GeometrySegment& s = segments_[at];
  s.indexCount = static_cast<int>(indices_.size()) - s.firstIndex;
}

void GeometryBatch::Contour1(const Vec2* in, size_t count, uint32_t packed, float alpha) {
  // Points closer than a quarter of a pixel to the line through their neighbours add nothing (the fine
  // arcs of big rounded shapes): they go. Small outlines keep every point.
  constexpr float kTolerance = 0.25f;
  pts_.clear();
  for (size_t i = 0; i < count; ++i) {
    Vec2 q = in[i];
    size_t k = pts_.size();
    if (k > 0 && (q - pts_[k - 1]).SqrLength() <= 1e-8f) continue;
    if (k >= 2 && count > 16) {
      Vec2 a = pts_[k - 2], b = pts_[k - 1], aq = q - a;
      float c = Cross(aq, b - a);
      if (c * c < kTolerance * kTolerance * aq.SqrLength() && (b - a).x * aq.x + (b - a).y * aq.y > 0)
        pts_.back() = q;
      else
        pts_.push_back(q);
    } else {
      pts_.push_back(q);
    }
  }
  while (pts_.size() > 1 && (pts_.back() - pts_.front()).SqrLength() <= 1e-8f) pts_.pop_back();
  size_t n = pts_.size();
  if (n < 3) return;
  float area2 = 0, perimeter = 0;
  normals_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    Vec2 p = pts_[i], q = pts_[i + 1 < n ? i + 1 : 0];
    area2 += Cross(p, q);
    Vec2 d = q - p;
    float len = d.Length();
    perimeter += len;
    normals_[i] = Vec2{d.y, -d.x} * (1 / len);
  }
  if (std::fabs(area2) < 1e-6f || perimeter <= 0) return;
  float s = area2 > 0 ? 1.0f : -1.0f;
  // A shape thinner than a pixel keeps its ink: the inner outline shrinks to its middle and fades.
  // Its half width is taken as that of the rectangle of the same area and perimeter (a strip's exactly,
  // a circle's a fifth short).
  float area = std::fabs(area2) * 0.5f, half = perimeter * 0.5f;
  float inradius = (half - std::sqrt(std::max(0.0f, half * half - 4 * area))) * 0.25f;
  float inset = std::min(0.5f, inradius);
  float core = inradius >= 0.5f ? alpha : alpha * 2 * inradius / (inradius + 0.5f);
  Rgb rgb{static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
          static_cast<uint8_t>(packed >> 16)};
  uint8_t coreA = Byte(core);
  size_t base = vertices_.size();
  vertices_.resize(base + 2 * n);
  GeometryVertex* v = vertices_.data() + base;
  bool convex = true;
  for (size_t i = 0; i < n; ++i) {
    Vec2 n0 = normals_[i == 0 ? n - 1 : i - 1] * s, n1 = normals_[i] * s;
    convex = convex && Cross(n0, n1) >= -1e-4f;
    // The miter, kept within about three pixels at sharp corners.
    float denom = std::max(0.25f, 1 + n0.x * n1.x + n0.y * n1.y);
    Vec2 m = (n0 + n1) * (1 / denom);
    v[2 * i] = Vertex(pts_[i] - m * inset, rgb, coreA, white_);
    v[2 * i + 1] = Vertex(pts_[i] + m * 0.5f, rgb, 0, white_);
  }
  size_t at = indices_.size();
  indices_.resize(at + 6 * n);
  int* out = indices_.data() + at;
  int b = static_cast<int>(base);
  for (size_t i = 0; i < n; ++i, out += 6) {
    int i0 = b + static_cast<int>(2 * i), i1 = b + static_cast<int>(2 * (i + 1 < n ? i + 1 : 0));
    out[0] = i0, out[1] = i0 + 1, out[2] = i1 + 1, out[3] = i0, out[4] = i1 + 1, out[5] = i1;
  }
  if (coreA > 0) Triangulate(pts_.data(), n, b, s, convex);
}

// Triangles of the inner outline (vertex 2 i of base): a fan when convex, ears clipped otherwise.
void GeometryBatch::Triangulate(const Vec2* p, size_t n, int base, float s, bool convex) {
  auto emit = [&](int a, int b, int c) {
    indices_.push_back(base + 2 * a);
    indices_.push_back(base + 2 * b);
    indices_.push_back(base + 2 * c);
  };
  if (convex) {
    size_t at = indices_.size();
    indices_.resize(at + 3 * (n - 2));
    int* out = indices_.data() + at;
    for (int i = 1; i + 1 < static_cast<int>(n); ++i, out += 3)
      out[0] = base, out[1] = base + 2 * i, out[2] = base + 2 * i + 2;
    return;
  }
  ring_.resize(n);
  reflex_.resize(n);
  for (size_t i = 0; i < n; ++i) ring_[i] = static_cast<int>(i);
  size_t m = n, misses = 0, i = 0, reflexCount = 0;
  auto corner = [&](size_t k) {
    Vec2 a = p[ring_[(k + m - 1) % m]], b = p[ring_[k]], c = p[ring_[(k + 1) % m]];
    return Cross(b - a, c - b) * s;
  };
  for (size_t k = 0; k < n; ++k) reflexCount += reflex_[k] = corner(k) <= 0;
  auto inside = [&](Vec2 q, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(b - a, q - a) * s >= 0 && Cross(c - b, q - b) * s >= 0 && Cross(a - c, q - c) * s >= 0;
  };
  // Only a reflex corner can lie inside an ear, and once none is left the rest is convex: a fan.
  while (m > 3 && reflexCount > 0) {
    if (misses >= m) break;  // no ear left (a self-crossing outline): the rest as a fan
    size_t ip = (i + m - 1) % m, in = (i + 1) % m;
    Vec2 a = p[ring_[ip]], b = p[ring_[i]], c = p[ring_[in]];
    bool ear = !reflex_[i];
    for (size_t k = 0; k < m && ear; ++k) {
      if (!reflex_[k] || k == ip || k == i || k == in) continue;
      Vec2 q = p[ring_[k]];
      if (q.x == a.x && q.y == a.y) continue;
      if (q.x == c.x && q.y == c.y) continue;
      ear = !inside(q, a, b, c);
    }
    if (ear) {
      emit(ring_[ip], ring_[i], ring_[in]);
      ring_.erase(ring_.begin() + static_cast<std::ptrdiff_t>(i));
      reflex_.erase(reflex_.begin() + static_cast<std::ptrdiff_t>(i));
      --m;
      misses = 0;
      if (i >= m) i = 0;
      // The two neighbours' corners changed.
      for (size_t k : {(i + m - 1) % m, i}) {
        bool r = corner(k) <= 0;
        reflexCount += static_cast<size_t>(r) - static_cast<size_t>(reflex_[k] != 0);
        reflex_[k] = r;
      }
    } else {
      ++misses;
      i = (i + 1) % m;
    }
  }
  for (size_t k = 1; k + 1 < m; ++k) emit(ring_[0], ring_[k], ring_[k + 1]);
}

}  // namespace bv
