// Coverage of the round outlines the circle builders make (Canvas::Circle, and Canvas::Ellipse with
// equal radii and no rotation), kept by point count, radius and where the centre falls within a pixel,
// both to a sixteenth of a pixel: the same disc met again anywhere (projectiles, particles) is blended
// from its coverage instead of being rasterised. The shift to the sixteenth moves an edge by at most
// a thirty-second of a pixel.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

namespace bv {

struct CoverageStyle;

struct DiscStamp {
  // Pixels x0..f0-1 and f1..x1-1 of row y (relative to the stamp's origin) are partly covered, their
  // coverage at coverage[at] on, each part in whole groups of four (zero past its end); f0..f1-1 are
  // fully covered.
  struct Row {
    int16_t y, x0, f0, f1, x1;
    uint32_t at;
  };
  std::vector<Row> rows;
  std::vector<float> coverage;
  int size = 0;  // size x size pixels from the origin
  uint64_t lastFrame = 0;
  static int Groups(int pixels) { return (pixels + 3) / 4; }
  // Blends the colour over the pixels of a width x height frame with the origin at (x, y).
  void Blend(uint32_t* pixels, int width, int height, int x, int y, const CoverageStyle& style) const;
};

// A contour recognised as a disc: the stamp it takes and the canvas pixel its origin goes to.
struct DiscMatch {
  uint32_t key = 0;
  int x = 0, y = 0;
};

class DiscStamps {
 public:
  static constexpr int kSub = 16;
  static constexpr float kMaxRadius = 32;
  // Whether the contour is such a disc (of at most kMaxRadius pixels); sets where its stamp goes.
  static bool Recognize(const std::vector<Vec2>& contour, DiscMatch& match);
  // The same for the circle Canvas::Circle(centre, radius, n) would make, without making it.
  static bool Match(Vec2 centre, float radius, int n, DiscMatch& match);
  // The stamp of a recognised disc, made on first use.
  const DiscStamp& Get(uint32_t key);
  // Drops stamps long unused once there are many (radii that changed, a zoom).
  void BeginFrame(uint64_t frame);
  size_t size() const { return stamps_.size(); }

 private:
  void Build(uint32_t key, DiscStamp& out);
  uint64_t frame_ = 0;
  std::unordered_map<uint32_t, DiscStamp> stamps_;
  std::vector<float> acc_, cov_;
  std::vector<uint64_t> marks_;
};

}  // namespace bv
