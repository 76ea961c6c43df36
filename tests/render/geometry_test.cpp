// The GPU path's tessellation on its own: ink (area times alpha) kept, overlaps unioned, bad outlines
// dropped and small circles handed to the disc source.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/geometry.h"

namespace bv {
namespace {

// Integral of alpha over the triangles (exact: alpha is linear across each), in pixels.
double Ink(const GeometryBatch& g) {
  // Each run of three indices is one triangle, and alpha linear across it averages to the mean of
  // its corners, so a triangle of area 20 with alphas 255, 255 and 0 holds 20 * 510 / 765 = 13.3.
  // Texture coordinates are ignored, so the sum means ink only for batches without disc quads.
  double ink = 0;
  const auto& v = g.vertices();
  const auto& idx = g.indices();
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    const GeometryVertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
    double area = std::fabs((b.position.x - a.position.x) * (c.position.y - a.position.y) -
                            (c.position.x - a.position.x) * (b.position.y - a.position.y)) /
                  2;
    ink += area * (a.a + b.a + c.a) / (3 * 255.0);
  }
  return ink;
}

// The shoelace sum, wrapping from the last point to the first. Its sign depends on the winding,
// which the absolute value removes: a 2 by 3 box sums to 12 and gives 6. An empty contour gives 0.
double Area(const Contour& c) {
  double s = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const Vec2 &p = c[i], &q = c[(i + 1) % c.size()];
    s += p.x * q.y - q.x * p.y;
  }
  return std::fabs(s) / 2;
}

TEST(GeometryTest, FillsKeepTheirInkWhateverTheirShapeOrWinding) {
  // Ten points 36 degrees apart, at radius 30 and 12 in turn, so the outline is concave at each
  // inner point.
  Contour star;
  for (int i = 0; i < 10; ++i) {
    float r = i % 2 ? 12 : 30, t = 2 * kPi * i / 10;
    star.push_back({100 + r * std::cos(t), 100 + r * std::sin(t)});
  }
  // A 10 by 50 upright and a 30 by 10 foot, 800 square pixels, wound so that the signed shoelace
  // sum is negative.
  Contour clockwiseL = {{10, 10}, {10, 60}, {50, 60}, {50, 50}, {20, 50}, {20, 10}};
  struct Case {
    const char* name;
    Contour shape;
    // The error allowed, as a share of the area.
    double share = 0.02;
  } cases[] = {
      {"rect", Canvas::Rect(Affine2{}, {10.3f, 20.6f}, {70.2f, 41.9f})},
      {"circle", Canvas::Circle({80, 80}, 40)},
      {"rounded", Canvas::RoundedRect(Affine2{}, {5, 5}, {205, 65}, 14)},
      {"concave star", star},
      {"clockwise L", clockwiseL},
      // Thinner than a pixel: the ink of its area (give or take its ends), not of a pixel-wide line.
      {"hairline", Canvas::Capsule({10, 10}, {110, 40}, 0.2f), 0.08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryBatch g;
    // The target is large enough to hold these shapes whole, so clipping takes no ink from the
    // sum.
    g.Begin(400, 300, {0, 0});
    g.Fill(&c.shape, 1, {1, 0, 0, 1});
    double area = Area(c.shape);
    // The hairline is about 104 long and 0.4 thick, so about 42 of ink with 3.4 of room; a
    // pixel-wide line would hold about 104 and fail.
    EXPECT_NEAR(Ink(g), area, std::max(1.0, area * c.share));
  }
}

TEST(GeometryTest, OverlappingTranslucentContoursAreUnionedInALayer) {
  // The two capsules share the end (60, 10). Painted one after the other at alpha 0.5, the joint
  // would reach 0.75, hence the layer. Opaque paint looks the same painted twice, and the circles
  // of the other list do not touch, so neither needs one.
  std::vector<Contour> chain = {Canvas::Capsule({10, 10}, {60, 10}, 4),
                                Canvas::Capsule({60, 10}, {60, 70}, 4)};
  std::vector<Contour> apart = {Canvas::Circle({20, 20}, 5, 12), Canvas::Circle({80, 80}, 5, 12)};
  struct Case {
    const char* name;
    const std::vector<Contour>& shapes;
    float alpha;
    size_t layers;
  } cases[] = {{"translucent overlap", chain, 0.5f, 1},
               {"opaque overlap", chain, 1, 0},
               {"translucent apart", apart, 0.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryBatch g;
    g.Begin(200, 100, {0, 0});
    g.Fill(c.shapes.data(), c.shapes.size(), {0, 1, 0, c.alpha});
    EXPECT_EQ(g.layers(), c.layers);
    if (c.layers == 0) continue;
    const GeometrySegment& s = g.segments().back();
    // Drawn opaque into the layer, which is laid over by the fill's alpha and covers the whole union.
    EXPECT_FLOAT_EQ(s.alpha, 0.5f);
    // An alpha of about 128 here would mean the fill's alpha was applied to the vertices as well
    // as to the layer.
    for (const GeometryVertex& v : g.vertices()) EXPECT_TRUE(v.a == 255 || v.a == 0);
    // With radius 4 the chain spans x 6 to 64 and y 6 to 74; the bounds must leave at least a
    // pixel around that for the soft edge.
    EXPECT_LE(s.bounds.x, 5);
    EXPECT_LE(s.bounds.y, 5);
    EXPECT_GE(s.bounds.x + s.bounds.w, 65);
    EXPECT_GE(s.bounds.y + s.bounds.h, 75);
  }
}

// A fill is dropped as a whole: in the case with a NaN point the good rect passed beside it must
// not be drawn either.
TEST(GeometryTest, BadOrHiddenOutlinesDrawNothing) {
  float nan = std::nanf("");
  struct Case {
    const char* name;
    std::vector<Contour> shapes;
  } cases[] = {
      {"off the target", {Canvas::Rect(Affine2{}, {-50, -50}, {-10, -10})}},
      {"a point not a number",
       {Contour{{0, 0}, {10, nan}, {10, 10}}, Canvas::Rect(Affine2{}, {1, 1}, {9, 9})}},
      {"infinite", {Contour{{0, 0}, {INFINITY, 0}, {10, 10}}}},
      {"two points", {Contour{{0, 0}, {10, 10}}}},
      {"no area", {Contour{{0, 0}, {10, 10}, {20, 20}, {20, 20}}}},
      {"empty", {Contour{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryBatch g;
    g.Begin(100, 100, {0, 0});
    g.Fill(c.shapes.data(), c.shapes.size(), {1, 1, 1, 1});
    EXPECT_TRUE(g.indices().empty());
  }
}

// Answers every request for a disc and records the radius asked for, so tests can count the discs.
// The fixed texture corner (0.5, 0.5) also marks disc quads among the vertices.
struct FakeDiscs : DiscSource {
  bool Disc(float radius, Vec2& uv0, Vec2& uv1, int& size) override {
    radii.push_back(radius);
    uv0 = {0.5f, 0.5f};
    uv1 = {0.75f, 0.75f};
    // Radius 6 gives 2 * 6 + 4 = 16.
    size = 2 * static_cast<int>(std::ceil(radius)) + 4;
    return true;
  }
  std::vector<float> radii;
};

TEST(GeometryTest, SmallCirclesBecomeDiscQuadsOfTheSameArea) {
  FakeDiscs discs;
  GeometryBatch g;
  g.SetDiscSource(&discs);
  g.Begin(200, 200, {0, 0});
  Contour circle = Canvas::Circle({50.25f, 60.5f}, 6);
  g.Fill(&circle, 1, {1, 1, 1, 1});
  ASSERT_EQ(discs.radii.size(), 1u);
  // Compared with the area of the outline rather than with radius 6, since the polygon only
  // approximates the circle.
  EXPECT_NEAR(discs.radii[0] * discs.radii[0] * kPi, Area(circle), 0.05);
  ASSERT_EQ(g.vertices().size(), 4u);
  // Vertices 0 and 2 are opposite corners of the quad, so their sum is twice its centre.
  EXPECT_FLOAT_EQ(g.vertices()[0].position.x + g.vertices()[2].position.x, 2 * 50.25f);
  EXPECT_FLOAT_EQ(g.vertices()[0].position.y + g.vertices()[2].position.y, 2 * 60.5f);
  // Not circles: an ellipse, a rounded square, a big circle, a circle unioned with something else.
  Contour ellipse = Canvas::Ellipse(Affine2::Translate({100, 100}), 10, 6);
  // Radius 9 on a side of 20 leaves straight edges only 2 pixels long, a near miss for the circle
  // test.
  Contour rounded = Canvas::RoundedRect(Affine2{}, {0, 0}, {20, 20}, 9);
  Contour big = Canvas::Circle({100, 100}, 80);
  std::vector<Contour> two = {Canvas::Circle({20, 20}, 5), Canvas::Rect(Affine2{}, {20, 20}, {40, 40})};
  g.Fill(&ellipse, 1, {1, 1, 1, 1});
  g.Fill(&rounded, 1, {1, 1, 1, 1});
  g.Fill(&big, 1, {1, 1, 1, 1});
  g.Fill(two.data(), two.size(), {1, 1, 1, 1});
  // The batch and the disc source carry on from the first circle, so a count still at one means
  // none of the four later fills asked for a disc.
  EXPECT_EQ(discs.radii.size(), 1u);
  EXPECT_GT(g.vertices().size(), 100u);
}

// An opaque rounded rect lays one disc quad per distinct corner centre: four, or two for a stadium
// lying or standing (where two corners meet, a second disc would thicken the edge there).
TEST(GeometryTest, RoundedRectsLayADiscPerCorner) {
  // Radius 30 exceeds half the shorter side, 20, so the corner centres fall together in pairs:
  // (30, 30) and (70, 30) lying, (30, 30) and (30, 70) standing. Radius 8 keeps four apart.
  struct Case {
    const char* name;
    Vec2 mn, mx;
    float radius;
    int discs;
  } cases[] = {{"rounded", {10, 10}, {90, 50}, 8, 4},
               {"lying stadium", {10, 10}, {90, 50}, 30, 2},
               {"standing stadium", {10, 10}, {50, 90}, 30, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakeDiscs discs;
    GeometryBatch g;
    g.SetDiscSource(&discs);
    g.Begin(200, 200, {0, 0});
    g.FillRoundedRect(Affine2{}, k.mn, k.mx, k.radius, {1, 1, 1, 1});
    int quads = 0;
    // A disc quad has one vertex at the marker corner, so counting those vertices counts quads.
    for (const GeometryVertex& v : g.vertices()) quads += v.uv.x == 0.5f && v.uv.y == 0.5f;
    EXPECT_EQ(quads, k.discs);
  }
}

// A circle handed over as one gives the triangles its outline would, disc or not.
TEST(GeometryTest, CirclesGiveWhatTheirOutlinesGive) {
  struct Case {
    Vec2 centre;
    float radius;
    int segments;
    Color c;
  };
  const float nan = std::nanf("");
  // Besides plain circles of several sizes there are a coarse hexagon, one off the target, one
  // almost transparent, a NaN centre and a negative radius. The test asks only that both routes
  // agree, not what they draw.
  const Case cases[] = {
      {{50.25f, 60.5f}, 6, 0, {1, 1, 1, 1}}, {{10, 10}, 2, 8, {1, 0, 0, 0.5f}},
      {{10, 10}, 0.4f, 8, {1, 1, 1, 1}},     {{100, 100}, 80, 0, {1, 1, 1, 1}},
      {{100, 100}, 31.9f, 0, {0, 1, 0, 1}},  {{100, 100}, 5, 6, {1, 1, 1, 1}},
      {{-60, 50}, 10, 0, {1, 1, 1, 1}},      {{50, 50}, 5, 0, {1, 1, 1, 0.001f}},
      {{nan, 50}, 5, 0, {1, 1, 1, 1}},       {{50, 50}, -5, 0, {1, 1, 1, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.centre.x << "," << k.centre.y << " r " << k.radius << " n "
                                    << k.segments);
    // Separate sources, so that the discs each route asks for can be compared.
    FakeDiscs discsA, discsB;
    GeometryBatch a, b;
    a.SetDiscSource(&discsA);
    b.SetDiscSource(&discsB);
    a.Begin(200, 200, {0, 0});
    b.Begin(200, 200, {0, 0});
    // This route is given the centre and radius, while the other must work them out from the
    // outline's points.
    a.FillCircle(k.centre, k.radius, k.segments, k.c);
    Contour outline = Canvas::Circle(k.centre, k.radius, k.segments);
    b.Fill(&outline, 1, k.c);
    // Asserted, not expected, because the loops below index both batches by the size of one.
    ASSERT_EQ(a.vertices().size(), b.vertices().size());
    ASSERT_EQ(a.indices(), b.indices());
    ASSERT_EQ(discsA.radii.size(), discsB.radii.size());
    for (size_t i = 0; i < discsA.radii.size(); ++i) EXPECT_NEAR(discsA.radii[i], discsB.radii[i], 1e-4);
    for (size_t i = 0; i < a.vertices().size(); ++i) {
      // The routes compute positions differently, so these get a small tolerance; indices and
      // alphas must match exactly.
      EXPECT_NEAR(a.vertices()[i].position.x, b.vertices()[i].position.x, 1e-3);
      EXPECT_NEAR(a.vertices()[i].position.y, b.vertices()[i].position.y, 1e-3);
      EXPECT_EQ(a.vertices()[i].a, b.vertices()[i].a);
    }
  }
}

}  // namespace
}  // namespace bv
