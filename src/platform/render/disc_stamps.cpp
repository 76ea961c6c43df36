#include "platform/render/disc_stamps.h"

#include <cmath>

#include "platform/render/blend.h"
#include "platform/render/blend_simd.h"
#include "platform/render/coverage.h"

namespace bv {

namespace {

constexpr uint32_t kSegmentBits = 7, kRadiusBits = 10, kSubBits = 4;
static_assert(coverage::kMaxTableSegments < 1 << kSegmentBits);
static_assert(DiscStamps::kMaxRadius * DiscStamps::kSub < 1 << kRadiusBits);
static_assert(DiscStamps::kSub == 1 << kSubBits);

// The stamp's origin lies this many pixels left of and above the pixel of the disc's centre.
int Pad(int radiusSub) { return (radiusSub + DiscStamps::kSub - 1) / DiscStamps::kSub + 1; }

}  // namespace

bool DiscStamps::Recognize(const std::vector<Vec2>& ct, DiscMatch& match) {
  size_t n = ct.size();
  if (n < 6 || n > static_cast<size_t>(coverage::kMaxTableSegments)) return false;
  // Point 0 lies at angle 0, point n / 2 across from it: they give the centre and the radius.
  const Vec2* u = coverage::UnitCircle(static_cast<int>(n));
  const Vec2 p0 = ct[0];
  float r = (p0.x - ct[n / 2].x) / (1 - u[n / 2].x);
  float cx = p0.x - r, cy = p0.y;
  if (!Match({cx, cy}, r, static_cast<int>(n), match)) return false;
  // Point i at angle 2 pi i / n, turning either way (a world-to-screen map flips y).
  float turn = ct[1].y - cy >= 0 ? 1.0f : -1.0f;
  float tol = 2e-3f + 4e-7f * (std::fabs(cx) + std::fabs(cy));
  for (size_t i = 0; i < n; ++i) {
    float ex = cx + u[i].x * r, ey = cy + turn * u[i].y * r;
    if (!(std::fabs(ct[i].x - ex) <= tol && std::fabs(ct[i].y - ey) <= tol)) return false;
  }
  return true;
}

bool DiscStamps::Match(Vec2 centre, float r, int n, DiscMatch& match) {
  if (n < 6 || n > coverage::kMaxTableSegments) return false;
  float cx = centre.x, cy = centre.y;
  // Far off the canvas is left to the rasteriser (which drops it), as is anything not finite.
  if (!(std::fabs(cx) < 1e5f && std::fabs(cy) < 1e5f)) return false;
  if (!(r >= 0.3f && r <= kMaxRadius)) return false;
  int qx = coverage::FloorInt(cx * kSub + 0.5f), qy = coverage::FloorInt(cy * kSub + 0.5f);
  int rq = static_cast<int>(r * kSub + 0.5f);
  constexpr int kMask = kSub - 1;
  match.key = static_cast<uint32_t>(n) | static_cast<uint32_t>(rq) << kSegmentBits |
              static_cast<uint32_t>(qx & kMask) << (kSegmentBits + kRadiusBits) |
              static_cast<uint32_t>(qy & kMask) << (kSegmentBits + kRadiusBits + kSubBits);
  int pad = Pad(rq);
  match.x = (qx >> kSubBits) - pad;
  match.y = (qy >> kSubBits) - pad;
  return true;
}

const DiscStamp& DiscStamps::Get(uint32_t key) {
  auto [it, added] = stamps_.try_emplace(key);
  if (added) Build(key, it->second);
  it->second.lastFrame = frame_;
  return it->second;
}

void DiscStamps::BeginFrame(uint64_t frame) {
  frame_ = frame;
  // A few thousand stamps of at most 32 pixels' radius stay within a few megabytes.
  constexpr size_t kMany = 4096;
  constexpr uint64_t kUnused = 120;
  if (stamps_.size() <= kMany) return;
  std::erase_if(stamps_, [&](const auto& e) { return e.second.lastFrame + kUnused < frame_; });
  if (stamps_.size() > kMany) stamps_.clear();
}

void DiscStamps::Build(uint32_t key, DiscStamp& out) {
  using coverage::Cells;
  int n = static_cast<int>(key & ((1u << kSegmentBits) - 1));
  int rq = static_cast<int>(key >> kSegmentBits & ((1u << kRadiusBits) - 1));
  int sx = static_cast<int>(key >> (kSegmentBits + kRadiusBits) & (kSub - 1));
  int sy = static_cast<int>(key >> (kSegmentBits + kRadiusBits + kSubBits) & (kSub - 1));
  int pad = Pad(rq);
  // The disc lies within (1, 2 pad) both ways.
  int size = 2 * pad, stride = size + 2;
  int words = ((stride + Cells::kBlock - 1) / Cells::kBlock + 63) / 64;
  acc_.assign(static_cast<size_t>(stride) * size, 0.0f);
  marks_.assign(static_cast<size_t>(words) * size, 0);
  Cells cells{acc_.data(), marks_.data(), stride, words, 0, size, size};
  float r = static_cast<float>(rq) / kSub;
  Vec2 c{pad + static_cast<float>(sx) / kSub, pad + static_cast<float>(sy) / kSub};
  const Vec2* u = coverage::UnitCircle(n);
  for (int i = 0; i < n; ++i) {
    Vec2 a = u[i], b = u[i + 1 < n ? i + 1 : 0];
    coverage::Accumulate(cells, {c.x + a.x * r, c.y + a.y * r}, {c.x + b.x * r, c.y + b.y * r}, 1.0f);
  }
  // What the canvas's weights make of coverage: nothing below 0.004, the whole colour above 0.996.
  constexpr float kNone = 0.004f, kFull = 0.996f;
  out.rows.clear();
  out.coverage.clear();
  cov_.assign(static_cast<size_t>(size), 0.0f);
  for (int y = 0; y < size; ++y) {
    const float* row = acc_.data() + static_cast<size_t>(y) * stride;
    float sum = 0;
    int x0 = -1, x1 = -1, f0 = -1, f1 = -1;
    for (int x = 0; x < size; ++x) {
      sum += row[x];
      float v = std::min(1.0f, std::fabs(sum));
      cov_[static_cast<size_t>(x)] = v;
      if (v < kNone) continue;
      if (x0 < 0) x0 = x;
      x1 = x + 1;
      if (v > kFull) {
        if (f0 < 0) f0 = x;
        f1 = x + 1;
      }
    }
    if (x0 < 0) continue;
    // A convex shape covers one run of each row fully; anything else is kept as partial coverage.
    bool run = f0 >= 0;
    for (int x = f0; run && x < f1; ++x) run = cov_[static_cast<size_t>(x)] > kFull;
    if (!run) f0 = f1 = x1;
    DiscStamp::Row rw{static_cast<int16_t>(y),  static_cast<int16_t>(x0),
                      static_cast<int16_t>(f0), static_cast<int16_t>(f1),
                      static_cast<int16_t>(x1), static_cast<uint32_t>(out.coverage.size())};
    // Each part in whole groups of four, the pixels past its end at no coverage.
    auto keep = [&](int a, int b) {
      for (int x = a; x < a + DiscStamp::Groups(b - a) * 4; ++x)
        out.coverage.push_back(x < b ? cov_[static_cast<size_t>(x)] : 0.0f);
    };
    keep(x0, f0);
    keep(f1, x1);
    out.rows.push_back(rw);
  }
  out.size = size;
}

void DiscStamp::Blend(uint32_t* pixels, int width, int height, int ox, int oy,
                      const CoverageStyle& style) const {
  if (ox >= width || oy >= height || ox + size <= 0 || oy + size <= 0) return;
  const int full = style.Weight(1.0f);
  const uint32_t rgb = style.rgb, solid = rgb | 0xff000000u;
  // Groups of four may reach three pixels past the stamp; clipped, each pixel goes alone.
  const bool whole = ox >= 0 && ox + size + 3 <= width;
  const int lo = std::max(0, -ox), hi = std::min(size, width - ox);
  const float* cov = coverage.data();
#if defined(__SSE2__)
  const __m128i s16 = blend_simd::Spread(rgb);
  const blend_simd::CoverageWeights weights(style.alpha, style.opaque);
#endif
  auto part = [&](uint32_t* line, int x0, int x1, const float* v) {
    if (whole) {
#if defined(__SSE2__)
      for (int x = x0; x < x1; x += 4, v += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(line + x);
        _mm_storeu_si128(p, blend_simd::BlendByWeights(_mm_loadu_si128(p), s16, weights(_mm_loadu_ps(v))));
      }
#else
      BlendCoverage(line + x0, v, Groups(x1 - x0) * 4, style);
#endif
      return;
    }
    for (int x = std::max(x0, lo), end = std::min(x1, hi); x < end; ++x)
      if (int a = style.Weight(v[x - x0])) line[x] = BlendPixel(line[x], rgb, static_cast<uint32_t>(a));
  };
  for (const Row& r : rows) {
    int y = oy + r.y;
    if (y < 0 || y >= height) continue;
    uint32_t* line = pixels + static_cast<size_t>(y) * width + ox;
    const float* v = cov + r.at;
    part(line, r.x0, r.f0, v);
    int a = std::max<int>(r.f0, lo), b = std::min<int>(r.f1, hi);
    if (b > a) {
      if (full >= 256)
        std::fill(line + a, line + b, solid);
      else
        BlendRun(line + a, b - a, rgb, full);
    }
    part(line, r.f1, r.x1, v + Groups(r.f0 - r.x0) * 4);
  }
}

}  // namespace bv
