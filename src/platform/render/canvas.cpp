/*
 * Builds polygon contours for shapes and blends them, antialiased, into a buffer of packed pixels.
 * A fill is replayed from a record if the same one is cached, blended from a disc stamp if it is a
 * suitable circle, and otherwise rasterized: edges leave coverage changes in cells, and a sum
 * running along each row turns them into blend weights. BeginFrame has to run once per frame,
 * since it turns the last frame's fill keys into the table that decides what gets recorded and
 * drops records no longer used. The rasterizer's scratch buffers are shared by successive fills
 * and must be left zeroed.
 */
#include "platform/render/canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/render/blend.h"
#include "platform/render/coverage.h"

namespace bv {

using namespace coverage;

// A map that is nearly flat has no usable inverse; the result is then the zero map, which sends
// every point to the origin instead of producing infinities.
Affine2 Affine2::Inverse() const {
  float det = Determinant();
  if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// Turns the x axis towards the y axis, which looks clockwise on the canvas because y points down
// there.
Affine2 Affine2::Rotate(float degrees) {
  float r = degrees * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
  return {cs, sn, -sn, cs, 0, 0};
}

// Red sits in the lowest byte, so opaque red is 0xff0000ff. A channel of 0.5 gives 127.5 and
// becomes 128.
uint32_t PackColor(Color c) {
  // Rounds half away from zero like lround, without the call.
  auto q = [](float v) {
    float x = Clamp01(v) * 255.0f;
    uint32_t i = static_cast<uint32_t>(x);
    return i + (x - static_cast<float>(i) >= 0.5f);
  };
  return q(c.r) | q(c.g) << 8 | q(c.b) << 16 | q(c.a) << 24;
}

void Canvas::Resize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<size_t>(width_) * height_, 0xff000000u);
  // Records hold offsets into the old pixel buffer, so replaying one after a change of size would
  // write to the wrong places.
  fillCache_.clear();
}

Color Canvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
  return {(p & 255) / 255.0f, (p >> 8 & 255) / 255.0f, (p >> 16 & 255) / 255.0f, (p >> 24) / 255.0f};
}

void Canvas::Clear(Color c) {
  c.a = 1;
  FillPixels(pixels_.data(), static_cast<int>(pixels_.size()), PackColor(c));
}

void Canvas::VerticalGradient(Color top, Color bottom) {
  for (int y = 0; y < height_; ++y) {
    // Dividing by height - 1 makes the last row exactly the bottom colour; a canvas of one row
    // takes the top colour.
    Color c = Color::Lerp(top, bottom, height_ > 1 ? static_cast<float>(y) / (height_ - 1) : 0);
    c.a = 1;
    FillPixels(pixels_.data() + static_cast<size_t>(y) * width_, width_, PackColor(c));
  }
}

namespace {

// The shoelace sum. Its sign tells the winding, which Rasterize uses to orient contours; with y
// down, a positive area runs clockwise on screen.
float SignedArea(const Contour& c) {
  float s = 0;
  for (size_t i = 0, n = c.size(); i < n; ++i) {
    const Vec2& p = c[i];
    const Vec2& q = c[(i + 1) % n];
    s += p.x * q.y - q.x * p.y;
  }
  return s * 0.5f;
}

constexpr int kMaxCornerSegments = 16;

// The count grows with the radius and stays within 10 to 72: 10 pixels give 12 + 8 = 20 segments.
// The range is tested before the cast because converting a float that does not fit an int is
// undefined.
int SegmentsFor(float radiusPx) {
  float x = radiusPx * 1.2f;
  if (!(x > -8 && x < 64)) return x >= 64 ? 72 : 10;  // also NaN, which no int holds
  return std::clamp(static_cast<int>(x) + 8, 10, 72);
}

}  // namespace

int Canvas::CircleSegments(float radiusPx) { return SegmentsFor(radiusPx); }

// A radius of 10 pixels gives 5 + 2 = 7 segments, and from 28 pixels on the limit of 16 holds.
// CornerPoints relies on that limit, as its table ends there.
int Canvas::CornerSegments(float radiusPx) {
  float x = radiusPx * 0.5f;
  if (!(x > -2 && x < kMaxCornerSegments - 2)) return x > 0 ? kMaxCornerSegments : 2;  // also NaN
  return std::clamp(static_cast<int>(x) + 2, 2, kMaxCornerSegments);
}

int Canvas::CapsuleSegments(float halfWidthPx) {
  float x = halfWidthPx * 0.8f;
  if (!(x > -3 && x < 21)) return x > 0 ? 24 : 3;  // also NaN
  return std::clamp(static_cast<int>(x) + 3, 3, 24);
}

void Canvas::Fill(const Contour& contour, Color c) { FillContours(&contour, 1, c); }

void Canvas::Fill(const std::vector<Contour>& contours, Color c) {
  FillContours(contours.data(), contours.size(), c);
}

void Canvas::BeginFrame() {
  ++frame_;
  // The last frame's keys go into an open-addressed table at most half full (0 marks a free slot).
  size_t slots = 16;
  while (slots < 2 * seenNow_.size()) slots *= 2;
  // A power of two lets the mask stand in for a modulo, and the free half guarantees that every
  // probe ends. 100 keys give 256 slots. Keys met several times in the frame take one slot.
  seenBefore_.assign(slots, 0);
  for (uint64_t key : seenNow_)
    for (size_t i = key & (slots - 1);; i = (i + 1) & (slots - 1))
      if (seenBefore_[i] == 0 || seenBefore_[i] == key) {
        seenBefore_[i] = key;
        break;
      }
  seenNow_.clear();
  stamps_.BeginFrame(frame_);
  // A record used in frame 7 survives the start of frame 8 and goes at the start of frame 9 if
  // frame 8 did not use it.
  std::erase_if(fillCache_, [&](const auto& e) { return e.second.lastFrame + 1 < frame_; });
}

namespace {

// The colour's red, green and blue are left out on purpose: the weights do not depend on them, so
// a shape that only changes colour still finds its record. Alpha is in, because it is baked into
// the weights.
uint64_t HashFill(const Contour* contours, size_t count, float alpha, int w, int h) {
  // Two lanes over alternate points keep the multiplies from waiting on each other; a collision
  // only costs the comparison that tells it.
  constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;
  auto bits = [](const Vec2& p) {
    return std::bit_cast<uint32_t>(p.x) | uint64_t{std::bit_cast<uint32_t>(p.y)} << 32;
  };
  uint64_t a = (std::bit_cast<uint32_t>(alpha) | uint64_t{static_cast<uint32_t>(w)} << 32) * kMul;
  uint64_t b = (static_cast<uint32_t>(h) ^ count << 32) * kMul;
  for (size_t k = 0; k < count; ++k) {
    const Contour& c = contours[k];
    size_t n = c.size(), i = 0;
    // Mixing in each length separates contour lists that hold the same points but split them
    // differently.
    a = (a ^ n) * kMul;
    for (; i + 2 <= n; i += 2) {
      a = (a ^ bits(c[i])) * kMul;
      b = (b ^ bits(c[i + 1])) * kMul;
      a ^= a >> 29;
      b ^= b >> 31;
    }
    if (i < n) b = (b ^ bits(c[i])) * kMul;
  }
  uint64_t x = (a ^ (b >> 17) ^ (b << 23)) * kMul;
  x ^= x >> 32;
  return x ? x : 1;  // 0 marks a free slot of the table of keys met
}

}  // namespace

// Confirms a hash match point by point. Coordinates are compared as bits, as they are hashed, so 0
// and -0 count as different. The canvas size needs no check because Resize empties the cache.
bool Canvas::SameFill(const FillRecord& r, const Contour* contours, size_t count, float alpha) {
  if (r.alpha != alpha || r.sizes.size() != count) return false;
  size_t at = 0;
  for (size_t k = 0; k < count; ++k) {
    const Contour& ct = contours[k];
    if (r.sizes[k] != ct.size() || at + ct.size() > r.points.size()) return false;
    for (const Vec2& p : ct) {
      const Vec2& q = r.points[at++];
      if (std::bit_cast<uint32_t>(p.x) != std::bit_cast<uint32_t>(q.x) ||
          std::bit_cast<uint32_t>(p.y) != std::bit_cast<uint32_t>(q.y))
        return false;
    }
  }
  return true;
}

// Blends the recorded weights over whatever the pixels hold now, so the background may differ from
// the one at recording. Offsets are not checked again; they are valid only for the canvas size
// they were recorded at.
void Canvas::Replay(const FillRecord& r, uint32_t rgb) {
  for (const FillRecord::Op& op : r.ops) {
    uint32_t* dst = pixels_.data() + op.offset;
    if (op.weight >= 0)
      BlendRun(dst, op.count, rgb, op.weight);
    else
      BlendWeights(dst, r.weights.data() + op.at, op.count, rgb);
  }
}

bool Canvas::SeenBefore(uint64_t key) const {
  size_t slots = seenBefore_.size();
  // Before the first BeginFrame there is no table, and the mask would wrap around to a huge index.
  if (slots == 0) return false;
  for (size_t i = key & (slots - 1);; i = (i + 1) & (slots - 1)) {
    if (seenBefore_[i] == key) return true;
    if (seenBefore_[i] == 0) return false;
  }
}

// A standing shape is rasterized in the first frame, recorded in the second and replayed from the
// third. Alpha up to 0.002 is about half a step of an 8-bit channel and is dropped.
void Canvas::FillContours(const Contour* contours, size_t count, Color c) {
  if (c.a <= 0.002f || width_ == 0 || height_ == 0) return;
  // Only fills met in the last frame are worth keeping: moving shapes never repeat.
  constexpr size_t kMaxCached = 4096;
  uint64_t key = HashFill(contours, count, c.a, width_, height_);
  // Noted before any of the paths below returns, so the next frame knows of this fill however it
  // was drawn.
  seenNow_.push_back(key);
  auto it = fillCache_.find(key);
  if (it != fillCache_.end() && SameFill(it->second, contours, count, c.a)) {
    it->second.lastFrame = frame_;
    Replay(it->second, PackColor(c) & 0xffffffu);
    return;
  }
  if (fillCache_.size() < kMaxCached && SeenBefore(key)) {
    FillRecord& r = fillCache_[key];
    // After a hash collision the key still holds another outline's runs; they must go, or they
    // would be replayed along with the new ones.
    r = FillRecord{};
    r.alpha = c.a;
    r.lastFrame = frame_;
    for (size_t k = 0; k < count; ++k) {
      r.sizes.push_back(static_cast<uint32_t>(contours[k].size()));
      r.points.insert(r.points.end(), contours[k].begin(), contours[k].end());
    }
    // If Rasterize returns early, for a shape off the canvas, the record stays without runs and
    // its replay draws nothing.
    Rasterize(contours, count, c, &r);
    return;
  }
  // A moving disc (a projectile, a particle) is blended from the stamp of its coverage.
  if (DiscMatch disc; useStamps_ && count == 1 && DiscStamps::Recognize(contours[0], disc)) {
    BlendStamp(disc, c);
    return;
  }
  Rasterize(contours, count, c, nullptr);
}

// Skips the lookup for discs that lie off the canvas. The lower limit allows for the largest
// stamp's diameter plus a margin of four pixels.
void Canvas::BlendStamp(const DiscMatch& disc, Color c) {
  constexpr int kReach = -2 * (static_cast<int>(DiscStamps::kMaxRadius) + 2);
  if (disc.x < width_ && disc.y < height_ && disc.x > kReach && disc.y > kReach)
    stamps_.Get(disc.key).Blend(pixels_.data(), width_, height_, disc.x, disc.y,
                                {PackColor(c) & 0xffffffu, Clamp01(c.a), c.a >= 0.999f});
}

void Canvas::FillCircle(Vec2 centre, float radius, int segments, Color c) {
  // Circles skip the fill cache: a standing one is stamped too, not replayed (no step between them).
  DiscMatch disc;
  if (useStamps_ && c.a > 0.002f && width_ > 0 && height_ > 0 &&
      DiscStamps::Match(centre, radius, segments > 0 ? segments : SegmentsFor(radius), disc)) {
    BlendStamp(disc, c);
    return;
  }
  Fill(Circle(centre, radius, segments), c);
}

void Canvas::Rasterize(const Contour* contours, size_t count, Color c, FillRecord* rec) {
  float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
  for (size_t k = 0; k < count; ++k)
    for (auto& p : contours[k]) {
      // One infinite or NaN coordinate drops the whole fill, before it can reach the conversions
      // to int below.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
      minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
      miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
  if (maxx < 0 || maxy < 0 || minx >= width_ || miny >= height_) return;
  // Bounds are limited to the canvas while still floats, so far-away geometry cannot overflow an
  // int. A shape from x 10.2 to 17.6 gets columns 10 to 18, nine in all, which the rounding to
  // groups of four widens to twelve.
  int bx0 = FloorInt(std::max(minx, 0.0f));
  int by0 = FloorInt(std::max(miny, 0.0f));
  int bx1 = std::min(width_, CeilInt(std::min(maxx, static_cast<float>(width_))) + 1);
  int by1 = std::min(height_, CeilInt(std::min(maxy, static_cast<float>(height_))) + 1);
  if (bx1 <= bx0 || by1 <= by0) return;
  // Geometry inside the area needs no clipping at its sides.
  bool inside = minx >= static_cast<float>(bx0) && maxx <= static_cast<float>(bx1);
  // Whole groups of four pixels where the canvas has them; the extra ones get no coverage.
  bx1 = std::min(width_, bx0 + ((bx1 - bx0 + 3) & ~3));
  // Each row has two spare cells past its right edge for coverage that spills over; they are never
  // blended and are cleared at the end of the row. Marks take one bit per block of cells, rounded
  // up to whole 64-bit words.
  int w = bx1 - bx0, h = by1 - by0, stride = w + 2;
  int words = ((stride + Cells::kBlock - 1) / Cells::kBlock + 63) / 64;
  // The edges in area coordinates, cut at its sides unless inside it.
  edges_.clear();
  Vec2 off{static_cast<float>(bx0), static_cast<float>(by0)};
  for (size_t k = 0; k < count; ++k) {
    const Contour& ct = contours[k];
    if (ct.size() < 3) continue;
    // Every contour is made to count as positive. Opposite windings would otherwise cancel where
    // shapes overlap, leaving holes in the union; it also means that an inner contour cannot cut a
    // hole.
    float sign = SignedArea(ct) < 0 ? -1.0f : 1.0f;
    for (size_t i = 0, n = ct.size(); i < n; ++i) {
      Vec2 p = ct[i] - off, q = ct[i + 1 < n ? i + 1 : 0] - off;
      // A horizontal edge spans no rows and so adds no coverage.
      if (p.y == q.y) continue;
      if (inside)
        edges_.push_back({p, q, sign});
      else
        ClipToSides(edges_, w, p, q, sign);
    }
  }
  // A tall area is filled in bands of rows whose cells stay in the cache between the edges' pass
  // and the blending pass.
  int band = std::max(8, (64 << 10) / static_cast<int>(sizeof(float)) / stride);
  if (band > h) band = h;
  size_t need = static_cast<size_t>(stride) * band;
  // The buffers only grow and are reused without being cleared here. The passes below therefore
  // have to leave cells and marks at zero, or the next fill would add to leftovers.
  if (acc_.size() < need) acc_.resize(need, 0.0f);
  size_t needMarks = static_cast<size_t>(words) * band;
  if (marks_.size() < needMarks) marks_.resize(needMarks, 0);
  float alpha = Clamp01(c.a);
  CoverageStyle style{PackColor(c) & 0xffffffu, alpha, alpha >= 0.999f};
  // Draws a stretch of constant coverage and, while recording, keeps it as one run. Stretches of
  // zero weight are neither drawn nor recorded.
  auto run = [&](uint32_t* at, int n, int weight) {
    if (weight <= 0 || n <= 0) return;
    if (rec) rec->ops.push_back({static_cast<int32_t>(at - pixels_.data()), n, weight, 0});
    BlendRun(at, n, style.rgb, weight);
  };
  for (int lo = 0; lo < h; lo += band) {
    int hi = std::min(h, lo + band);
    Cells cells{acc_.data(), marks_.data(), stride, words, lo, hi, h};
    // An edge that crosses several bands is handed to each of them in turn.
    for (const Edge& e : edges_)
      if (std::max(e.p.y, e.q.y) > static_cast<float>(lo) && std::min(e.p.y, e.q.y) < static_cast<float>(hi))
        Accumulate(cells, e.p, e.q, e.sign);
    for (int y = lo; y < hi; ++y) {
      uint64_t* m = marks_.data() + static_cast<size_t>(y - lo) * words;
      float* row = acc_.data() + static_cast<size_t>(y - lo) * stride;
      uint32_t* dst = pixels_.data() + static_cast<size_t>(y + by0) * width_ + bx0;
      // The coverage carried from left to right. It must survive from block to block and word to
      // word, since a pixel inside the shape gets its value from edges to its left.
      float sum = 0;
      int x = 0;  // pixels before x are done
      for (int wi = 0; wi < words; ++wi) {
        uint64_t bits = m[wi];
        // Cleared as soon as it is read, so the next band and the next fill start without marks.
        m[wi] = 0;
        while (bits) {
          // A run of marked blocks.
          int first = std::countr_zero(bits);
          int len = std::countr_one(bits >> first);
          // Removes the run just taken. Bits 0x74 give the block run 2 alone, then 4 to 6. A run
          // that reaches bit 63 is handled apart, as shifting a 64-bit value by 64 is undefined.
          bits = len + first >= 64 ? 0 : bits & (~uint64_t{0} << (first + len));
          int b0 = (wi * 64 + first) * Cells::kBlock;
          int b1 = std::min(b0 + len * Cells::kBlock, w);
          // Cells between marked blocks hold nothing: the coverage stays the same over them.
          if (int r = std::min(b0, w); r > x) {
            run(dst + x, r - x, style.Weight(sum));
            x = r;
          }
          // Fails for a block that lies wholly in the spare cells past the area.
          if (b1 > b0) {
            uint16_t* weights = nullptr;
            if (rec) {
              // The run keeps an index, because later growth of the vector can move its storage.
              // The pointer is taken after the resize and used only for this run.
              int at = static_cast<int>(rec->weights.size());
              rec->weights.resize(rec->weights.size() + static_cast<size_t>(b1 - b0));
              weights = rec->weights.data() + at;
              rec->ops.push_back({static_cast<int32_t>(dst + b0 - pixels_.data()), b1 - b0, -1, at});
            }
            sum = BlendCells(dst + b0, row + b0, b1 - b0, sum, style, weights);
            x = b1;
          }
        }
      }
      // Coverage still open after the last marked block holds up to the right edge of the area.
      if (x < w) run(dst + x, w - x, style.Weight(sum));
      row[w] = row[w + 1] = 0;
    }
  }
}

// Blends the mask with its top left corner at (x, y), cut to the canvas: at x = -3 a mask 10 wide
// starts from its column 3. A mask with fewer bytes than its size calls for is ignored.
void Canvas::BlendMask(const AlphaMask& mask, int x, int y, Color c) {
  uint32_t rgb = PackColor(c) & 0xffffffu;
  float alpha = Clamp01(c.a);
  if (alpha <= 0 || mask.alpha.size() < static_cast<size_t>(mask.width) * mask.height) return;
  int a256 = static_cast<int>(alpha * 256.0f);
  int mx0 = std::max(0, -x), mx1 = std::min(mask.width, width_ - x);
  if (mx1 <= mx0) return;
  if (weights_.size() < static_cast<size_t>(mx1 - mx0)) weights_.resize(static_cast<size_t>(mx1 - mx0));
  uint16_t* wts = weights_.data();
  for (int my = std::max(0, -y); my < mask.height && y + my < height_; ++my) {
    const uint8_t* src = mask.alpha.data() + static_cast<size_t>(my) * mask.width;
    uint32_t* dst = pixels_.data() + static_cast<size_t>(y + my) * width_ + x;
    // Alpha becomes a factor out of 256: at 0.5 a mask value of 255 gives 255 * 128 >> 8 = 127.
    for (int mx = mx0; mx < mx1; ++mx) wts[mx - mx0] = static_cast<uint16_t>((src[mx] * a256) >> 8);
    BlendWeights(dst + mx0, wts, mx1 - mx0, rgb);
  }
}

namespace coverage {

namespace {
// Points of the unit circle for every segment count the builders pick by size; the table is built
// once and never changes.
struct UnitCircles {
  UnitCircles() {
    for (int n = 1; n <= kMaxTableSegments; ++n) {
      // Circles lie one after another, so the one with 4 points starts at 1 + 2 + 3 = 6.
      start[n] = static_cast<int>(points.size());
      for (int i = 0; i < n; ++i) {
        float t = 2 * kPi * i / n;
        points.push_back({std::cos(t), std::sin(t)});
      }
    }
  }
  std::vector<Vec2> points;
  int start[kMaxTableSegments + 1] = {};
};
}  // namespace

// Returns null for a count outside the table, on which UnitPoint computes the point instead. The
// table is built on the first valid call.
const Vec2* UnitCircle(int n) {
  if (n < 1 || n > kMaxTableSegments) return nullptr;
  static const UnitCircles table;
  return table.points.data() + table.start[n];
}

}  // namespace coverage

namespace {

// The four quarter circles of a rounded rect in per + 1 points each, for every count it uses.

struct CornerTable {
  // Both ends of each quarter are stored, because neighbouring corners use the same direction
  // around different centres. With 1 segment the quarters take 8 points, so those with 2 segments
  // start at 8.
  CornerTable() {
    for (int per = 1; per <= kMaxCornerSegments; ++per) {
      start[per] = static_cast<int>(points.size());
      for (int k = 0; k < 4; ++k) {
        float from = -kPi / 2 + k * kPi / 2;
        for (int i = 0; i <= per; ++i) {
          float t = from + (kPi / 2) * i / per;
          points.push_back({std::cos(t), std::sin(t)});
        }
      }
    }
  }
  std::vector<Vec2> points;
  int start[kMaxCornerSegments + 1] = {};
};

// Does no range check: per must be from 1 to kMaxCornerSegments, which CornerSegments ensures.
const Vec2* CornerPoints(int per) {
  static const CornerTable table;
  return table.points.data() + table.start[per];
}

Vec2 UnitPoint(const Vec2* table, int i, int n) {
  if (table) return table[i];
  float t = 2 * kPi * i / n;
  return {std::cos(t), std::sin(t)};
}

}  // namespace

Contour Canvas::Circle(Vec2 center, float radius, int segments) {
  if (segments <= 0) segments = SegmentsFor(radius);
  const Vec2* unit = UnitCircle(segments);
  Contour c(static_cast<size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    Vec2 u = UnitPoint(unit, i, segments);
    c[static_cast<size_t>(i)] = {center.x + u.x * radius, center.y + u.y * radius};
  }
  return c;
}

// The radii are in the units of m, so the larger one is scaled to pixels before it picks the
// segment count.
Contour Canvas::Ellipse(const Affine2& m, float rx, float ry, int segments) {
  if (segments <= 0) {
    float scale = std::sqrt(std::fabs(m.Determinant()));
    segments = SegmentsFor(std::max(rx, ry) * scale);
  }
  const Vec2* unit = UnitCircle(segments);
  Contour c(static_cast<size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    Vec2 u = UnitPoint(unit, i, segments);
    c[static_cast<size_t>(i)] = m.Apply({u.x * rx, u.y * ry});
  }
  return c;
}

Contour Canvas::Rect(const Affine2& m, Vec2 mn, Vec2 mx) {
  return {m.Apply(mn), m.Apply({mx.x, mn.y}), m.Apply(mx), m.Apply({mn.x, mx.y})};
}

Contour Canvas::RoundedRect(const Affine2& m, Vec2 mn, Vec2 mx, float radius) {
  // Corners cannot overlap: a 100 by 20 rect asked for radius 15 gets 10, which turns its short
  // sides into half circles.
  radius = std::min({radius, (mx.x - mn.x) * 0.5f, (mx.y - mn.y) * 0.5f});
  if (radius <= 0) return Rect(m, mn, mx);
  float scale = std::sqrt(std::fabs(m.Determinant()));
  int per = CornerSegments(radius * scale);
  const Vec2* unit = CornerPoints(per);
  Contour c(static_cast<size_t>(4 * (per + 1)));
  // The order has to match the quarters of CornerTable, which start at the direction of -y and
  // turn towards +x.
  const Vec2 centers[4] = {{mx.x - radius, mn.y + radius},
                           {mx.x - radius, mx.y - radius},
                           {mn.x + radius, mx.y - radius},
                           {mn.x + radius, mn.y + radius}};
  for (int k = 0, at = 0; k < 4; ++k)
    for (int i = 0; i <= per; ++i, ++at) {
      Vec2 u = unit[at];
      c[static_cast<size_t>(at)] = m.Apply({centers[k].x + u.x * radius, centers[k].y + u.y * radius});
    }
  return c;
}

// Runs half a circle around b, then half a circle around a; the straight sides come from joining
// their ends. A half width of 7.5 gives 9 segments per end and 20 points. Without a usable length
// the direction is taken as 0 and the result is a circle.
Contour Canvas::Capsule(Vec2 a, Vec2 b, float hw) {
  Vec2 d = b - a;
  float len = d.Length();
  float base = len > 1e-5f ? std::atan2(d.y, d.x) : 0;
  int per = CapsuleSegments(hw);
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

// Adds to out without clearing it. The pieces overlap at the joints, so they should go into one
// fill, or translucent strokes darken there. The least half width keeps hairlines visible, a
// single point becomes a dot, and two points are not closed, as that would only repeat their
// segment.
void Canvas::Stroke(std::vector<Contour>& out, const std::vector<Vec2>& pts, float width, bool closed) {
  float hw = std::max(0.35f, width * 0.5f);
  size_t n = pts.size();
  if (n == 1) out.push_back(Circle(pts[0], hw));
  for (size_t i = 0; i + 1 < n; ++i) out.push_back(Capsule(pts[i], pts[i + 1], hw));
  if (closed && n > 2) out.push_back(Capsule(pts[n - 1], pts[0], hw));
}

}  // namespace bv
