// A software canvas: an RGBA frame the game draws into, the same with a window or without one.
// Every shape becomes polygon contours filled with exact-area antialiasing; contours passed in one
// call are unioned (nonzero winding, coverage clamped), so a stick figure built from many capsules
// draws as one silhouette.
// Coordinates are pixels with the origin at the top left and y pointing down.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/disc_stamps.h"

namespace bv {

// A 2D affine map: p' = (a x + c y + tx, b x + d y + ty).
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // this ∘ o: apply o first.
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  float Determinant() const { return a * d - b * c; }
  bool operator==(const Affine2&) const = default;
  Affine2 Inverse() const;
  static Affine2 Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine2 Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
  static Affine2 Rotate(float degrees);
};

// One closed outline.
using Contour = std::vector<Vec2>;

// An 8-bit coverage mask (rendered text).
struct AlphaMask {
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height) { Resize(width, height); }
  void Resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // Pixels as bytes R, G, B, A, row by row.
  const uint32_t* pixels() const { return pixels_.data(); }
  uint32_t* pixels() { return pixels_.data(); }
  Color Pixel(int x, int y) const;

  void Clear(Color c);
  // Top colour to bottom colour over the whole canvas.
  void VerticalGradient(Color top, Color bottom);

  // Fills the union of the contours.
  void Fill(const std::vector<Contour>& contours, Color c);
  void Fill(const Contour& contour, Color c);
  // Fill(Circle(centre, radius, segments), c), blended from a disc stamp without the outline where
  // stamps are on.
  void FillCircle(Vec2 centre, float radius, int segments, Color c);
  void BlendMask(const AlphaMask& mask, int x, int y, Color c);

  // Starts a frame for the cache of repeated fills: a fill met again in the next frame with the same
  // outline and alpha (a HUD button, the level while the camera stands) is recorded as the runs and
  // weights it blended and then replayed, giving the same pixels; entries unused for a frame go.
  void BeginFrame();
  size_t cachedFills() const { return fillCache_.size(); }
  // Small discs are blended from stamps of their coverage (see DiscStamps); false draws them as any
  // other fill (the reference the stamps are measured against).
  void SetDiscStamps(bool on) { useStamps_ = on; }
  size_t discStamps() const { return stamps_.size(); }

  // Contour builders (counter-clockwise on screen is not required: fills orient them).
  static Contour Circle(Vec2 center, float radius, int segments = 0);
  // The points Circle and Ellipse give a circle of this radius in pixels when asked for 0.
  static int CircleSegments(float radiusPx);
  // The segments of each quarter circle RoundedRect gives a corner of this radius in pixels.
  static int CornerSegments(float radiusPx);
  static Contour Ellipse(const Affine2& m, float rx, float ry, int segments = 0);
  static Contour Rect(const Affine2& m, Vec2 min, Vec2 max);
  static Contour RoundedRect(const Affine2& m, Vec2 min, Vec2 max, float radius);
  // A thick segment with round ends.
  static Contour Capsule(Vec2 a, Vec2 b, float halfWidth);
  // The segments of each half circle Capsule gives an end of this half width in pixels.
  static int CapsuleSegments(float halfWidthPx);
  static void Stroke(std::vector<Contour>& out, const std::vector<Vec2>& points, float width, bool closed);

 private:
  struct FillRecord {
    struct Op {
      int32_t offset, count;
      int32_t weight;  // one weight for the run, or -1: per pixel from weights[at]
      int32_t at;
    };
    std::vector<Op> ops;
    std::vector<uint16_t> weights;
    std::vector<Vec2> points;  // the outline it was made from, to tell a hash collision
    std::vector<uint32_t> sizes;
    float alpha = 0;
    uint64_t lastFrame = 0;
  };
  void FillContours(const Contour* contours, size_t count, Color c);
  void BlendStamp(const DiscMatch& disc, Color c);
  void Rasterize(const Contour* contours, size_t count, Color c, FillRecord* record);
  void Replay(const FillRecord& r, uint32_t rgb);
  static bool SameFill(const FillRecord& r, const Contour* contours, size_t count, float alpha);
  uint64_t frame_ = 0;
  std::unordered_map<uint64_t, FillRecord> fillCache_;
  DiscStamps stamps_;
  bool useStamps_ = true;
  bool SeenBefore(uint64_t key) const;
  // Hashes of fills met this frame, and the last frame's as an open-addressed table.
  std::vector<uint64_t> seenNow_, seenBefore_;
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
  // Scratch of the fills: edges in area coordinates, coverage accumulation, the blocks of it in
  // use, weights of a run.
  struct Edge {
    Vec2 p, q;
    float sign;
  };
  std::vector<Edge> edges_;
  std::vector<float> acc_;
  std::vector<uint64_t> marks_;
  std::vector<uint16_t> weights_;
};

uint32_t PackColor(Color c);

}  // namespace bv
