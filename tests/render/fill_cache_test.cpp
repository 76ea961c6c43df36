// Fills replayed from the canvas's cache give the pixels a fresh rasterization gives.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/render/canvas.h"

namespace bv::test {
namespace {

// A frame of shapes that stay, one that moves each frame and some that cross the canvas's edges.
void DrawFrame(Canvas& c, int frame) {
  c.VerticalGradient({0.2f, 0.3f, 0.8f, 1}, {0.9f, 0.6f, 0.3f, 1});
  c.Fill(Canvas::RoundedRect(Affine2{}, {3.3f, 4.7f}, {60.2f, 30.9f}, 6), {0.4f, 0.7f, 0.2f, 1});
  c.Fill(Canvas::Circle({40.5f, 22.25f}, 13.7f), {1, 1, 1, 0.45f});  // translucent over the box
  c.Fill({Canvas::Capsule({-8, 10}, {30, 44}, 5), Canvas::Capsule({30, 44}, {90, 2}, 4)},
         {0.1f, 0.1f, 0.1f, 1});
  c.Fill(Canvas::Circle({10 + frame * 0.37f, 35}, 6), {0.9f, 0.2f, 0.2f, 0.8f});
  c.Fill(Canvas::Rect(Affine2::Rotate(20), {50, -10}, {95, 12}), {0.7f, 0.7f, 0.1f, 1});
}

TEST(FillCacheTest, RepeatedFillsReplayToTheSamePixelsAsAFreshCanvas) {
  Canvas cached(80, 48);
  cached.SetDiscStamps(false);  // the circles go through the cache as well
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    cached.BeginFrame();
    DrawFrame(cached, frame);
    Canvas fresh(80, 48);  // never begins a frame: it rasterizes every fill
    fresh.SetDiscStamps(false);
    DrawFrame(fresh, frame);
    EXPECT_EQ(std::memcmp(cached.pixels(), fresh.pixels(), 80 * 48 * 4), 0);
  }
  EXPECT_GE(cached.cachedFills(), 4u);  // the shapes that stayed
  EXPECT_LE(cached.cachedFills(), 6u);  // the moving one is not kept once per position
  cached.Resize(90, 48);
  EXPECT_EQ(cached.cachedFills(), 0u);
}

}  // namespace
}  // namespace bv::test
