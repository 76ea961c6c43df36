#include "platform/render/canvas.h"

#include <algorithm>
#include <cmath>

namespace bv {

Affine2 Affine2::Inverse() const {
  float det = Determinant();
  if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine2 Affine2::Rotate(float degrees) {
  float r = degrees * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
  return {cs, sn, -sn, cs, 0, 0};
}

uint32_t PackColor(Color c) {
  auto q = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f)); };
  return q(c.r) | q(c.g) << 8 | q(c.b) << 16 | q(c.a) << 24;
}

void Canvas::Resize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<size_t>(width_) * height_, 0xff000000u);
}

Color Canvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
  return {(p & 255) / 255.0f, (p >> 8 & 255) / 255.0f, (p >> 16 & 255) / 255.0f, (p >> 24) / 255.0f};
}

void Canvas::Clear(Color c) {
  c.a = 1;
  std::fill(pixels_.begin(), pixels_.end(), PackColor(c));
}

void Canvas::VerticalGradient(Color top, Color bottom) {
  for (int y = 0; y < height_; ++y) {
    Color c = Color::Lerp(top, bottom, height_ > 1 ? static_cast<float>(y) / (height_ - 1) : 0);
    c.a = 1;
    uint32_t* row = pixels_.data() + static_cast<size_t>(y) * width_;
    std::fill(row, row + width_, PackColor(c));
  }
}

inline void Canvas::Blend(uint32_t& dst, uint32_t rgb, int a) {
  uint32_t d = dst;
  int dr = d & 255, dg = d >> 8 & 255, db = d >> 16 & 255;
  int sr = rgb & 255, sg = rgb >> 8 & 255, sb = rgb >> 16 & 255;
  dr += ((sr - dr) * a) >> 8;
  dg += ((sg - dg) * a) >> 8;
  db += ((sb - db) * a) >> 8;
  dst = static_cast<uint32_t>(dr) | static_cast<uint32_t>(dg) << 8 | static_cast<uint32_t>(db) << 16 |
        0xff000000u;
}

namespace {

float SignedArea(const Contour& c) {
  float s = 0;
  for (size_t i = 0, n = c.size(); i < n; ++i) {
    const Vec2& p = c[i];
    const Vec2& q = c[(i + 1) % n];
    s += p.x * q.y - q.x * p.y;
  }
  return s * 0.5f;
}

// Adds the signed area that segment p0-p1 covers to each cell of the accumulation rows; a running
// sum along a row then gives the coverage of every pixel. x must be within [0, w].
void Accumulate(float* acc, int stride, int h, Vec2 p0, Vec2 p1, float sign) {
  if (p0.y == p1.y) return;
  float dir = sign;
  if (p0.y > p1.y) {
    std::swap(p0, p1);
    dir = -dir;
  }
  float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
  int y0 = std::max(0, static_cast<int>(std::floor(p0.y)));
  int y1 = std::min(h, static_cast<int>(std::ceil(p1.y)));
  for (int y = y0; y < y1; ++y) {
    float ya = std::max(static_cast<float>(y), p0.y), yb = std::min(static_cast<float>(y + 1), p1.y);
    float dy = yb - ya;
    if (dy <= 0) continue;
    float xa = p0.x + (ya - p0.y) * dxdy, xb = p0.x + (yb - p0.y) * dxdy;
    float dd = dy * dir;
    float* row = acc + static_cast<size_t>(y) * stride;
    float x0 = std::min(xa, xb), x1 = std::max(xa, xb);
    int i0 = static_cast<int>(std::floor(x0));
    int i1 = static_cast<int>(std::ceil(x1));
    if (i1 <= i0 + 1) {
      float xm = 0.5f * (xa + xb) - i0;
      row[i0] += dd * (1 - xm);
      row[i0 + 1] += dd * xm;
    } else {
      float s = 1 / (x1 - x0);
      float f0 = x0 - i0;
      float a0 = 0.5f * s * (1 - f0) * (1 - f0);
      float f1 = x1 - (i1 - 1);
      float am = 0.5f * s * f1 * f1;
      row[i0] += dd * a0;
      if (i1 == i0 + 2) {
        row[i0 + 1] += dd * (1 - a0 - am);
      } else {
        float a1 = s * (1.5f - f0);
        row[i0 + 1] += dd * (a1 - a0);
        for (int i = i0 + 2; i < i1 - 1; ++i) row[i] += dd * s;
        float a2 = a1 + (i1 - i0 - 3) * s;
        row[i1 - 1] += dd * (1 - a2 - am);
      }
      row[i1] += dd * am;
    }
  }
}

// Splits a segment where it crosses x = 0 and x = w and clamps the pieces into [0, w]: what lies
// left of the area still counts in every pixel to its right.
void AccumulateClipped(float* acc, int stride, int w, int h, Vec2 p, Vec2 q, float sign) {
  float ts[4] = {0, 1, 1, 1};
  int n = 1;
  float dx = q.x - p.x;
  if (dx != 0) {
    for (float edge : {0.0f, static_cast<float>(w)}) {
      float t = (edge - p.x) / dx;
      if (t > 0 && t < 1) ts[n++] = t;
    }
  }
  ts[n++] = 1;
  for (int i = 1; i < n; ++i)  // at most four entries
    for (int j = i; j > 0 && ts[j - 1] > ts[j]; --j) std::swap(ts[j - 1], ts[j]);
  auto at = [&](float t) {
    Vec2 v = p + (q - p) * t;
    v.x = std::clamp(v.x, 0.0f, static_cast<float>(w));
    return v;
  };
  for (int i = 0; i + 1 < n; ++i)
    if (ts[i + 1] > ts[i]) Accumulate(acc, stride, h, at(ts[i]), at(ts[i + 1]), sign);
}

int SegmentsFor(float radiusPx) { return std::clamp(static_cast<int>(radiusPx * 1.2f) + 8, 10, 72); }

}  // namespace

void Canvas::Fill(const Contour& contour, Color c) { Fill(std::vector<Contour>{contour}, c); }

void Canvas::Fill(const std::vector<Contour>& contours, Color c) {
  if (c.a <= 0.002f || width_ == 0 || height_ == 0) return;
  float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
  for (auto& ct : contours)
    for (auto& p : ct) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
      minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
      miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
  int bx0 = std::max(0, static_cast<int>(std::floor(minx)));
  int by0 = std::max(0, static_cast<int>(std::floor(miny)));
  int bx1 = std::min(width_, static_cast<int>(std::ceil(maxx)) + 1);
  int by1 = std::min(height_, static_cast<int>(std::ceil(maxy)) + 1);
  if (bx1 <= bx0 || by1 <= by0) return;
  int w = bx1 - bx0, h = by1 - by0, stride = w + 2;
  size_t need = static_cast<size_t>(stride) * h;
  if (acc_.size() < need) acc_.resize(need, 0.0f);
  Vec2 off{static_cast<float>(bx0), static_cast<float>(by0)};
  for (auto& ct : contours) {
    if (ct.size() < 3) continue;
    float sign = SignedArea(ct) < 0 ? -1.0f : 1.0f;
    for (size_t i = 0, n = ct.size(); i < n; ++i)
      AccumulateClipped(acc_.data(), stride, w, h, ct[i] - off, ct[(i + 1) % n] - off, sign);
  }
  uint32_t rgb = PackColor(c) & 0xffffffu;
  uint32_t solid = rgb | 0xff000000u;
  float alpha = Clamp01(c.a);
  bool opaque = alpha >= 0.999f;
  for (int y = 0; y < h; ++y) {
    float* row = acc_.data() + static_cast<size_t>(y) * stride;
    uint32_t* dst = pixels_.data() + static_cast<size_t>(y + by0) * width_ + bx0;
    float sum = 0;
    for (int x = 0; x < w;) {
      sum += row[x];
      row[x] = 0;
      float cov = std::min(1.0f, std::fabs(sum));
      // Cells holding zero keep the coverage: inside and outside runs skip the running sum.
      int end = x + 1;
      while (end < w && row[end] == 0.0f) ++end;
      if (cov < 0.004f) {
        x = end;
        continue;
      }
      if (opaque && cov > 0.996f) {
        std::fill(dst + x, dst + end, solid);
      } else {
        int a = static_cast<int>(cov * alpha * 256.0f);
        for (int i = x; i < end; ++i) Blend(dst[i], rgb, a);
      }
      x = end;
    }
    row[w] = row[w + 1] = 0;
  }
}

void Canvas::BlendMask(const AlphaMask& mask, int x, int y, Color c) {
  uint32_t rgb = PackColor(c) & 0xffffffu;
  float alpha = Clamp01(c.a);
  if (alpha <= 0) return;
  int a256 = static_cast<int>(alpha * 256.0f);
  for (int my = std::max(0, -y); my < mask.height && y + my < height_; ++my) {
    const uint8_t* src = mask.alpha.data() + static_cast<size_t>(my) * mask.width;
    uint32_t* dst = pixels_.data() + static_cast<size_t>(y + my) * width_;
    for (int mx = std::max(0, -x); mx < mask.width && x + mx < width_; ++mx)
      if (src[mx]) Blend(dst[x + mx], rgb, (src[mx] * a256) >> 8);
  }
}

Contour Canvas::Circle(Vec2 center, float radius, int segments) {
  if (segments <= 0) segments = SegmentsFor(radius);
  Contour c;
  c.reserve(static_cast<size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    float t = 2 * kPi * i / segments;
    c.push_back({center.x + std::cos(t) * radius, center.y + std::sin(t) * radius});
  }
  return c;
}

Contour Canvas::Ellipse(const Affine2& m, float rx, float ry, int segments) {
  if (segments <= 0) {
    float scale = std::sqrt(std::fabs(m.Determinant()));
    segments = SegmentsFor(std::max(rx, ry) * scale);
  }
  Contour c;
  c.reserve(static_cast<size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    float t = 2 * kPi * i / segments;
    c.push_back(m.Apply({std::cos(t) * rx, std::sin(t) * ry}));
  }
  return c;
}

Contour Canvas::Rect(const Affine2& m, Vec2 mn, Vec2 mx) {
  return {m.Apply(mn), m.Apply({mx.x, mn.y}), m.Apply(mx), m.Apply({mn.x, mx.y})};
}

Contour Canvas::RoundedRect(const Affine2& m, Vec2 mn, Vec2 mx, float radius) {
  radius = std::min({radius, (mx.x - mn.x) * 0.5f, (mx.y - mn.y) * 0.5f});
  if (radius <= 0) return Rect(m, mn, mx);
  float scale = std::sqrt(std::fabs(m.Determinant()));
  int per = std::clamp(static_cast<int>(radius * scale * 0.5f) + 2, 2, 16);
  Contour c;
  const Vec2 centers[4] = {{mx.x - radius, mn.y + radius},
                           {mx.x - radius, mx.y - radius},
                           {mn.x + radius, mx.y - radius},
                           {mn.x + radius, mn.y + radius}};
  for (int k = 0; k < 4; ++k) {
    float start = -kPi / 2 + k * kPi / 2;
    for (int i = 0; i <= per; ++i) {
      float t = start + (kPi / 2) * i / per;
      c.push_back(m.Apply({centers[k].x + std::cos(t) * radius, centers[k].y + std::sin(t) * radius}));
    }
  }
  return c;
}

Contour Canvas::Capsule(Vec2 a, Vec2 b, float hw) {
  Vec2 d = b - a;
  float len = d.Length();
  float base = len > 1e-5f ? std::atan2(d.y, d.x) : 0;
  int per = std::clamp(static_cast<int>(hw * 0.8f) + 3, 3, 24);
  Contour c;
  c.reserve(static_cast<size_t>(2 * per + 2));
  for (int i = 0; i <= per; ++i) {
    float t = base - kPi / 2 + kPi * i / per;
    c.push_back({b.x + std::cos(t) * hw, b.y + std::sin(t) * hw});
  }
  for (int i = 0; i <= per; ++i) {
    float t = base + kPi / 2 + kPi * i / per;
    c.push_back({a.x + std::cos(t) * hw, a.y + std::sin(t) * hw});
  }
  return c;
}

void Canvas::Stroke(std::vector<Contour>& out, const std::vector<Vec2>& pts, float width, bool closed) {
  float hw = std::max(0.35f, width * 0.5f);
  size_t n = pts.size();
  if (n == 1) out.push_back(Circle(pts[0], hw));
  for (size_t i = 0; i + 1 < n; ++i) out.push_back(Capsule(pts[i], pts[i + 1], hw));
  if (closed && n > 2) out.push_back(Capsule(pts[n - 1], pts[0], hw));
}

}  // namespace bv
