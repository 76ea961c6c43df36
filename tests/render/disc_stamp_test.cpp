// Discs blended from stamps of their coverage against the same discs rasterised: the stamp moves an
// edge by at most a thirty-second of a pixel, so the pixels stay within a few levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/render/canvas.h"

namespace bv::test {
namespace {

struct Diff {
  int largest = 0;
  double sum = 0;  // over the channels of all pixels
};

Diff Compare(const Canvas& a, const Canvas& b) {
  Diff d;
  size_t n = static_cast<size_t>(a.width()) * a.height();
  for (size_t i = 0; i < n; ++i)
    for (int sh = 0; sh < 24; sh += 8) {
      int v =
          std::abs(static_cast<int>(a.pixels()[i] >> sh & 255) - static_cast<int>(b.pixels()[i] >> sh & 255));
      d.largest = std::max(d.largest, v);
      d.sum += v;
    }
  return d;
}

// The same fills drawn with stamps and without.
struct Pair {
  Pair(int w, int h) : stamped(w, h), reference(w, h) {
    reference.SetDiscStamps(false);
    for (Canvas* c : {&stamped, &reference}) {
      c->VerticalGradient({0.1f, 0.2f, 0.4f, 1}, {0.9f, 0.8f, 0.3f, 1});
      c->BeginFrame();
    }
  }
  void Fill(const Contour& ct, Color c) {
    stamped.Fill(ct, c);
    reference.Fill(ct, c);
  }
  Canvas stamped, reference;
};

TEST(DiscStampTest, StampedDiscsMatchRasterisedOnesAtAnyRadiusAndOffset) {
  struct Case {
    float radius;
    int segments;
  };
  const Case cases[] = {{0.6f, 8}, {2.4f, 8}, {3.84f, 0}, {7.3f, 0}, {16, 0}, {19.2f, 0}, {31.9f, 0}};
  // Offsets on the sixteenth-pixel grid and between its steps.
  const Vec2 offsets[] = {{0, 0},          {0.5f, 0.25f},  {0.0625f, 0.9375f},
                          {0.031f, 0.47f}, {0.71f, 0.13f}, {0.97f, 0.99f}};
  for (const Case& k : cases)
    for (Vec2 off : offsets)
      for (bool flipped : {false, true})
        for (float alpha : {1.0f, 0.55f}) {
          SCOPED_TRACE(testing::Message() << "radius " << k.radius << " offset " << off.x << "," << off.y
                                          << (flipped ? " flipped" : "") << " alpha " << alpha);
          Pair p(120, 100);
          Vec2 c{50 + off.x, 40 + off.y};
          Color colour{1, 0.9f, 0.1f, alpha};
          if (flipped)  // a world-to-screen map turns y over, as sprites' circles are drawn
            p.Fill(Canvas::Ellipse({1, 0, 0, -1, c.x, c.y}, k.radius, k.radius, k.segments), colour);
          else
            p.Fill(Canvas::Circle(c, k.radius, k.segments), colour);
          EXPECT_EQ(p.stamped.discStamps(), 1u);
          Diff d = Compare(p.stamped, p.reference);
          bool onGrid = std::fmod(off.x * 16, 1.0f) == 0 && std::fmod(off.y * 16, 1.0f) == 0 &&
                        std::fmod(k.radius * 16, 1.0f) < 1e-3f;
          EXPECT_LE(d.largest, onGrid ? 4 : 16);
          // A few levels per pixel of the outline at most.
          EXPECT_LT(d.sum / (3 * 2 * kPi * k.radius), onGrid ? 0.5 : 5);
        }
}

TEST(DiscStampTest, DiscsCutByTheCanvasSidesMatchAndOneStampServesEveryPlace) {
  Pair p(64, 48);
  const Vec2 centres[] = {{-3.75f, 20.5f}, {62.25f, 10.5f},   {30.25f, -5.5f},
                          {20.25f, 46.5f}, {-25.75f, -20.5f}, {90.25f, 70.5f}};
  for (Vec2 c : centres) p.Fill(Canvas::Circle(c, 9.5f), {0.2f, 1, 0.4f, 1});
  EXPECT_LE(Compare(p.stamped, p.reference).largest, 4);
  EXPECT_EQ(p.stamped.discStamps(), 1u);
}

TEST(DiscStampTest, OutlinesThatAreNotPlainDiscsAreRasterised) {
  Pair p(100, 80);
  const Color colour{0.9f, 0.3f, 0.6f, 1};
  p.Fill(Canvas::Ellipse({1, 0, 0, 1, 30, 30}, 12, 7), colour);                                 // not round
  p.Fill(Canvas::Ellipse(Affine2::Translate({70, 30}) * Affine2::Rotate(10), 12, 12), colour);  // turned
  p.Fill(Canvas::Circle({30, 60}, 40), colour);                                                 // too big
  Contour dented = Canvas::Circle({70, 60}, 12);
  dented[3].x += 2;
  p.Fill(dented, colour);
  Contour bad = Canvas::Circle({50, 40}, 5);
  bad[2].y = std::nanf("");
  p.Fill(bad, colour);
  EXPECT_EQ(p.stamped.discStamps(), 0u);
  EXPECT_EQ(Compare(p.stamped, p.reference).largest, 0);
}

// A circle handed over as one lands on the stamp its outline would take, moving or standing (the fill
// cache does not take it over on the second frame); what no stamp serves is filled as its outline.
TEST(DiscStampTest, CirclesWithoutOutlinesTakeTheStampsTheirOutlinesWould) {
  struct Case {
    Vec2 centre;
    float radius;
    int segments;
    Color c;
  };
  const Case cases[] = {
      {{50.3f, 40.7f}, 16, 0, {1, 0.5f, 0, 1}},  {{10.5f, 20.25f}, 2.4f, 8, {0, 1, 0, 0.5f}},
      {{-3.75f, 20.5f}, 9.5f, 0, {1, 1, 1, 1}},  {{60, 40}, 40, 0, {0.2f, 0.3f, 1, 1}},
      {{30, 30}, 0.2f, 8, {1, 1, 1, 1}},         {{30, 30}, 5, 0, {1, 1, 1, 0.001f}},
      {{std::nanf(""), 30}, 5, 0, {1, 1, 1, 1}}, {{30, 30}, 5, 96, {1, 0, 0, 1}},
  };
  auto frame = [](Canvas& c) {
    c.VerticalGradient({0.1f, 0.2f, 0.4f, 1}, {0.9f, 0.8f, 0.3f, 1});
    c.BeginFrame();
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.centre.x << "," << k.centre.y << " r " << k.radius);
    Canvas direct(80, 60), outline(80, 60);
    for (int i = 0; i < 3; ++i) {  // standing for three frames
      frame(direct);
      direct.FillCircle(k.centre, k.radius, k.segments, k.c);
    }
    frame(outline);
    outline.Fill(Canvas::Circle(k.centre, k.radius, k.segments), k.c);
    EXPECT_EQ(Compare(direct, outline).largest, 0);
  }
}

}  // namespace
}  // namespace bv::test
