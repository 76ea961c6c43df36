// Pixel-run blending: every path gives the per-channel result (d * (256 - a) + s * a) >> 8.
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/blend.h"
#include "platform/render/canvas.h"

namespace bv::test {
namespace {

// Takes a weight from 0 to 256, where 256 gives s exactly; 255 would not, as 255 * 255 >> 8 is
// 254. The top byte of the result is opaque whatever the inputs hold.
uint32_t Reference(uint32_t d, uint32_t s, int a) {
  uint32_t out = 0xff000000u;
  for (int shift : {0, 8, 16}) {
    int dc = d >> shift & 255, sc = s >> shift & 255;
    out |= static_cast<uint32_t>((dc * (256 - a) + sc * a) >> 8) << shift;
  }
  return out;
}

std::vector<uint32_t> Pixels(int n) {
  std::vector<uint32_t> p(static_cast<size_t>(n));
  // The unsigned product wraps, which gives scattered but repeatable colours; the mask keeps 24
  // bits and the top byte is set to opaque.
  for (int i = 0; i < n; ++i) p[i] = 0xff000000u | static_cast<uint32_t>(i * 2654435761u & 0xffffff);
  return p;
}

TEST(BlendTest, RunsAndWeightsMatchThePerChannelFormulaForAnyLength) {
  const uint32_t rgb = 0x3c80f0;
  for (int n : {0, 1, 3, 4, 7, 16, 33}) {
    for (int a : {0, 1, 128, 255, 256}) {
      // The blend works in place, so q keeps the untouched pixels for the reference.
      std::vector<uint32_t> p = Pixels(n), q = p;
      BlendRun(p.data(), n, rgb, a);
      for (int i = 0; i < n; ++i) ASSERT_EQ(p[i], Reference(q[i], rgb, a)) << n << " " << a << " " << i;
    }
    std::vector<uint16_t> w(static_cast<size_t>(n));
    // The remainder by 257 keeps the weights within 0 to 256; for example, i = 7 gives 259 % 257 =
    // 2.
    for (int i = 0; i < n; ++i) w[i] = static_cast<uint16_t>(i * 37 % 257);
    std::vector<uint32_t> p = Pixels(n), q = p;
    BlendWeights(p.data(), w.data(), n, rgb);
    for (int i = 0; i < n; ++i) ASSERT_EQ(p[i], Reference(q[i], rgb, w[i])) << n << " " << i;
  }
}

TEST(BlendTest, CellsAreSummedClearedAndBlendedByCoverage) {
  // Coverage rises to full over four cells, stays, then falls back to nothing.
  std::vector<float> cells = {0.25f, 0.25f, 0.25f, 0.25f, 0, 0, 0, -0.5f, -0.5f, 0};
  const int n = static_cast<int>(cells.size());
  std::vector<uint32_t> p(cells.size(), 0xff000000u);
  CoverageStyle opaque{0xffffff, 1.0f, true};
  // The cells hold changes in coverage, so pixel i gets the sum up to i: 0.25, 0.5, 0.75, 1 and so
  // on. Times 256 that gives the weights 64 and 128 checked below.
  float sum = BlendCells(p.data(), cells.data(), n, 0, opaque);
  EXPECT_NEAR(sum, 0, 1e-6);
  for (float c : cells) EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(p[0], Reference(0xff000000u, 0xffffff, 64));
  EXPECT_EQ(p[1], Reference(0xff000000u, 0xffffff, 128));
  for (int i : {3, 4, 5, 6}) EXPECT_EQ(p[i], 0xffffffffu) << i;
  EXPECT_EQ(p[7], Reference(0xff000000u, 0xffffff, 128));
  EXPECT_EQ(p[8], 0xff000000u);
  EXPECT_EQ(p[9], 0xff000000u);

  // A translucent colour never replaces the pixel outright.
  std::vector<float> full = {1, 0, 0, 0, 0};
  std::vector<uint32_t> r(full.size(), 0xff000000u);
  // The single 1 carries through all five cells, and the half alpha turns full coverage into
  // weight 128.
  BlendCells(r.data(), full.data(), static_cast<int>(full.size()), 0, {0xffffff, 0.5f, false});
  for (uint32_t px : r) EXPECT_EQ(px, Reference(0xff000000u, 0xffffff, 128));
}

TEST(BlendTest, CopyToArgbSwapsRedAndBlue) {
  std::vector<uint32_t> src = Pixels(9), dst(src.size());
  CopyToArgb(dst.data(), src.data(), static_cast<int>(src.size()));
  for (size_t i = 0; i < src.size(); ++i) {
    uint32_t s = src[i];
    // Green and alpha stay while the outer colour bytes trade places: 0xff112233 becomes
    // 0xff332211.
    EXPECT_EQ(dst[i], (s & 0xff00ff00u) | (s & 255) << 16 | (s >> 16 & 255)) << i;
  }
}

TEST(CanvasTest, ShapesCrossingTheCanvasEdgesLeaveNoCoverageBehind) {
  // A fill that clips at every side must not disturb the next fill elsewhere.
  Canvas c(37, 23);
  c.Clear({0, 0, 0, 1});
  // The farthest corner is about 22.5 from the centre, so radius 30 covers the whole canvas.
  c.Fill(Canvas::Circle({18, 11}, 30), {1, 1, 1, 1});
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_FLOAT_EQ(c.Pixel(x, y).r, 1.0f) << x << "," << y;
  c.Clear({0, 0, 0, 1});
  // This circle reaches x = 3.3 and the next one starts at 28.5, so columns 8 to 26 must stay
  // black.
  c.Fill(Canvas::Circle({-3, 5}, 6.3f), {1, 0, 0, 1});
  c.Fill(Canvas::Circle({30.5f, 15.5f}, 2), {0, 1, 0, 1});
  EXPECT_FLOAT_EQ(c.Pixel(1, 5).r, 1.0f);
  EXPECT_FLOAT_EQ(c.Pixel(30, 15).g, 1.0f);
  for (int y = 0; y < 23; ++y)
    for (int x = 8; x < 27; ++x) ASSERT_EQ(c.Pixel(x, y), (Color{0, 0, 0, 1})) << x << "," << y;
}

}  // namespace
}  // namespace bv::test
