// The canvas rasterizer, cameras, renderers and the PNG writer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "../ui/ui_fixture.h"
#include "platform/render/body.h"
#include "platform/render/camera.h"
#include "platform/render/line.h"
#include "platform/render/particles.h"
#include "platform/render/png.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite.h"

namespace bv::test {
namespace {

using nlohmann::json;

// Corners in order around the box, one winding for every caller; a test that needs the other
// reverses the result.
Contour Box(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(CanvasTest, FillsWithExactEdgeCoverageAndClipsOffscreenGeometry) {
  Canvas c(40, 20);
  // White drawn on black makes the red channel read directly as coverage.
  c.Clear({0, 0, 0, 1});
  c.Fill(Box(10.5f, 5, 20, 15), {1, 1, 1, 1});
  EXPECT_FLOAT_EQ(c.Pixel(15, 10).r, 1.0f);
  EXPECT_NEAR(c.Pixel(10, 10).r, 0.5f, 0.02f);  // half the pixel covered
  // Edges on whole pixels must not bleed: x stops short of column 9, and y from 5 to 15 covers
  // rows 5 to 14, leaving rows 4 and 15 black.
  EXPECT_FLOAT_EQ(c.Pixel(9, 10).r, 0.0f);
  EXPECT_FLOAT_EQ(c.Pixel(15, 4).r, 0.0f);
  EXPECT_FLOAT_EQ(c.Pixel(15, 15).r, 0.0f);

  // A shape reaching past both sides still fills everything in between.
  c.Clear({0, 0, 0, 1});
  // Both upright edges lie outside the 40 pixel width, so the columns between them are filled only
  // if off-canvas edges still count.
  c.Fill(Contour{{-30, 0}, {70, 0}, {70, 2}, {-30, 2}}, {1, 0, 0, 1});
  for (int x : {0, 1, 20, 39}) EXPECT_FLOAT_EQ(c.Pixel(x, 1).r, 1.0f) << x;
  // A slanted edge that enters from off the left.
  c.Clear({0, 0, 0, 1});
  // The slanted edge is y = (x + 20) / 2 and meets the left border at y = 10. Pixel (19, 1) lies
  // above it, inside the triangle; at x = 1 the edge is at 10.5, so (1, 18) is outside.
  c.Fill(Contour{{-20, 0}, {20, 0}, {20, 20}}, {1, 1, 1, 1});
  EXPECT_FLOAT_EQ(c.Pixel(19, 1).r, 1.0f);
  EXPECT_FLOAT_EQ(c.Pixel(1, 18).r, 0.0f);
}

TEST(CanvasTest, ContoursInOneFillAreUnionedWhateverTheirWinding) {
  Canvas c(30, 10);
  c.Clear({0, 0, 0, 1});
  Contour a = Box(0, 0, 20, 10);
  Contour b = Box(10, 0, 30, 10);
  // With opposite windings, a signed sum over both boxes would be zero where they overlap, from x
  // 10 to 20, and leave a hole.
  std::reverse(b.begin(), b.end());
  // Both go in one call; two calls would blend the overlap twice and give 0.75.
  c.Fill({a, b}, {1, 1, 1, 0.5f});
  EXPECT_NEAR(c.Pixel(5, 5).r, 0.5f, 0.01f);
  EXPECT_NEAR(c.Pixel(15, 5).r, 0.5f, 0.01f);  // overlap not doubled, not cancelled
  EXPECT_NEAR(c.Pixel(25, 5).r, 0.5f, 0.01f);
}

TEST(CanvasTest, BadGeometryDrawsNothing) {
  Canvas c(10, 10);
  // The three fills share this one clear, so any mark left by any of them shows in the scan below.
  c.Clear({0, 0, 0, 1});
  c.Fill(Contour{{0, 0}, {NAN, 5}, {5, 5}}, {1, 1, 1, 1});
  c.Fill(Contour{{1, 1}, {2, 2}}, {1, 1, 1, 1});
  c.Fill(Box(-50, -50, -10, -10), {1, 1, 1, 1});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_FLOAT_EQ(c.Pixel(x, y).r, 0.0f);
}

TEST(PngTest, EncodesPixelsLosslessly) {
  Canvas c(3, 2);
  c.Clear({0, 0, 0, 1});
  // Red is the lowest byte of a pixel and alpha the highest.
  c.pixels()[0] = 0xff0000ffu;  // red
  // Index 5 in a canvas 3 wide is column 2 of row 1, the last pixel.
  c.pixels()[5] = 0xffff8000u;  // (0, 128, 255)
  std::string png = EncodePng(c);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // The signature takes 8 bytes, the chunk length 4 and its type 4, so the big-endian width fills
  // bytes 16 to 19 and the height 20 to 23. Small values show in the last byte of each.
  EXPECT_EQ(static_cast<unsigned char>(png[19]), 3u);  // width
  EXPECT_EQ(static_cast<unsigned char>(png[23]), 2u);  // height
  size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  uint32_t len = 0;
  // A PNG chunk stores its data length, big-endian, in the four bytes before its type.
  for (int i = 0; i < 4; ++i) len = len << 8 | static_cast<unsigned char>(png[idat - 4 + i]);
  // Two rows, each a filter byte and three RGB pixels without alpha: 20 bytes. Inflating just this
  // chunk requires it to hold the whole image.
  std::string raw(2 * (1 + 3 * 3), '\0');
  uLongf rawLen = raw.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLen,
                       reinterpret_cast<const Bytef*>(png.data() + idat + 4), len),
            Z_OK);
  // Offset 1 skips the filter byte. The explicit length is needed because the literal contains
  // zero bytes.
  EXPECT_EQ(raw.substr(1, 3), std::string("\xff\x00\x00", 3));
  // Row 1 starts at 10; its filter byte and two pixels of 3 bytes put the last pixel at 17. The
  // pixels left of and above it are black, so a row filter would not change these bytes.
  EXPECT_EQ(raw.substr(10 + 7, 3), std::string("\x00\x80\xff", 3));
}

// Gives these tests their own suite on the UI fixture. Their numbers rest on a screen of 1136 by
// 640 with its centre at (568, 320).
class RenderTest : public UITest {};

TEST_F(RenderTest, CameraMapsWorldAndScreenBothWays) {
  Scene({{{"name", "Cam"},
          {"position", {2, 1, -10}},
          {"components", {{{"type", "Camera"}, {"orthographicSize", 5}}}}}});
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  Vec3 s = cam->WorldToScreenPoint({3, 1, 0});
  // Size 5 is half the view's height, so 640 pixels span 10 units, and a point one unit right of
  // the camera lands 64 pixels right of the centre.
  EXPECT_NEAR(s.x, 568 + 64, 1e-3);  // 640 px / 10 units
  EXPECT_NEAR(s.y, 320, 1e-3);
  // Screen y grows upward: (0, 640) is the top left corner, 5 units above the camera's y of 1 and
  // 568 / 64 units to its left.
  Vec3 w = cam->ScreenToWorldPoint({0, 640, 0});
  EXPECT_NEAR(w.x, 2 - 568.0f / 64, 1e-3);
  EXPECT_NEAR(w.y, 6, 1e-3);
  Vec3 back = cam->WorldToScreenPoint(cam->ScreenToWorldPoint({123, 456, 0}));
  EXPECT_NEAR(back.x, 123, 1e-3);
  EXPECT_NEAR(back.y, 456, 1e-3);
}

TEST_F(RenderTest, LocalToWorldMapsPointsAsTheTransformChainDoes) {
  // Nested, turned, unevenly scaled and mirrored levels, and one level that is none of these.
  struct Level {
    Vec3 position;
    float rotation;
    Vec3 scale;
  };
  const Level levels[] = {{{3.5f, -2, 1}, 30, {2, 2, 1}},
                          {{-1, 0.25f, 0}, 0, {1, 1, 1}},
                          {{0.5f, 4, 0}, -125, {-1, 0.5f, 1}},
                          {{10, -7, 0}, 400, {0.3f, -3, 1}},
                          {{0, 0, 0}, 90, {1, -1, 1}}};
  // Each level becomes the parent of the next, so the matrix is checked at every depth, with the
  // turns, scales and mirrors above it built in.
  Transform* parent = nullptr;
  for (const Level& l : levels) {
    Transform& t = engine->CreateObject("L", parent).transform();
    t.SetLocalPosition(l.position);
    t.SetLocalRotation(l.rotation);
    t.SetLocalScale(l.scale);
    parent = &t;
    SCOPED_TRACE(l.rotation);
    Affine2 m = LocalToWorld(t);
    // The origin tests the translation, the two unit points test the axes, and the last point
    // tests them together.
    for (Vec2 p : {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}, Vec2{-2.5f, 3.25f}}) {
      Vec3 want = t.TransformPoint({p.x, p.y, 0});
      Vec2 got = m.Apply(p);
      // Grows with the coordinates, since float error does too.
      float tol = 1e-4f * (1 + std::fabs(want.x) + std::fabs(want.y));
      EXPECT_NEAR(got.x, want.x, tol);
      EXPECT_NEAR(got.y, want.y, tol);
    }
  }
}

TEST_F(RenderTest, FollowerSnapsToNewTargetAndGlidesWithoutOvershoot) {
  Scene({{{"name", "Cam"},
          {"components", {{{"type", "Camera"}}, {{"type", "CameraFollow2D"}, {"offset", {0, 0}}}}}},
         {{"name", "Hero"}, {"position", {4, 2}}}});
  auto* f = Get<CameraFollow2D>("Cam");
  GameObject* hero = engine->Find("Hero");
  f->SetTarget(&hero->transform());
  // No frame has run since SetTarget, so the snap must happen inside that call.
  EXPECT_EQ(engine->Find("Cam")->transform().position().xy(), Vec2(4, 2));
  // Moving the same target, unlike setting one, must make the camera glide.
  hero->transform().SetPosition({10, 2, 0});
  float last = 4;
  for (int i = 0; i < 120; ++i) {
    Frames();
    float x = engine->Find("Cam")->transform().position().x;
    // Never moving back and never passing 10 rules out both jitter and overshoot; the small
    // margins absorb float rounding.
    ASSERT_GE(x, last - 1e-4f);
    ASSERT_LE(x, 10.0001f);
    last = x;
  }
  EXPECT_NEAR(last, 10, 0.01);
}

TEST_F(RenderTest, HigherSortingOrderDrawsOnTop) {
  // Both squares cover the centre pixel. Blue is created later and would win on creation order
  // alone, so red on top shows that the sorting order decides.
  json red = {{"type", "SpriteRenderer"}, {"color", "#ff0000"}, {"sortingOrder", 5}, {"size", {2, 2}}};
  json blue = {{"type", "SpriteRenderer"}, {"color", "#0000ff"}, {"sortingOrder", 1}, {"size", {2, 2}}};
  Scene({{{"name", "Cam"}, {"components", {{{"type", "Camera"}}}}},
         {{"name", "Red"}, {"components", {red}}},
         {{"name", "Blue"}, {"components", {blue}}}});
  Color c = RenderSystem::Of(*engine)->DrawFrame().Pixel(568, 320);
  EXPECT_GT(c.r, 0.95f);
  EXPECT_LT(c.b, 0.05f);

  // Orders changed between frames, and renderers that come and go, count at once.
  auto top = [&] { return RenderSystem::Of(*engine)->DrawFrame().Pixel(568, 320); };
  auto* b = Get<SpriteRenderer>("Blue");
  b->sortingOrder = 9;
  EXPECT_GT(top().b, 0.95f);
  b->SetEnabled(false);
  EXPECT_GT(top().r, 0.95f);
  b->SetEnabled(true);
  b->sortingOrder = 5;  // equal orders draw in creation order: Red first
  EXPECT_GT(top().b, 0.95f);
  // Added after frames have been drawn. All three orders are now 5, so the newest must be on top.
  auto& green = engine->CreateObject("Green").AddComponent<SpriteRenderer>();
  green.color = {0, 1, 0, 1};
  green.sortingOrder = 5;
  green.size = {2, 2};
  EXPECT_GT(top().g, 0.95f);
}

TEST_F(RenderTest, ASpriteDrawsTheShapeItsFieldNamesNow) {
  json red = {{"type", "SpriteRenderer"}, {"color", "#ff0000"}, {"size", {2, 2}}};
  Scene({{{"name", "Cam"}, {"components", {{{"type", "Camera"}}}}}, {{"name", "S"}, {"components", {red}}}});
  // One component is reused for every case, with a frame drawn after each change, so a shape kept
  // from an earlier name would show. Circle comes back at the end for the same reason.
  auto* s = Get<SpriteRenderer>("S");
  struct Case {
    const char* shape;
    bool centre, corner;  // red at the centre, at a corner of the 2 x 2 box
  };
  // A polygon without points draws nothing; a name it does not know is a rect.
  for (Case c :
       {Case{"circle", true, false}, Case{"rect", true, true}, Case{"polygon", false, false},
        Case{"roundedRect", true, false}, Case{"hexagon", true, true}, Case{"circle", true, false}}) {
    SCOPED_TRACE(c.shape);
    s->shape = c.shape;
    const Canvas& drawn = RenderSystem::Of(*engine)->DrawFrame();
    EXPECT_EQ(drawn.Pixel(568, 320).r > 0.95f, c.centre);
    // At 64 pixels a unit the box reaches 64 pixels from the centre each way. This pixel is 62
    // right and 62 up, just inside the corner but about 88 from the centre, so outside the circle.
    EXPECT_EQ(drawn.Pixel(630, 258).r > 0.95f, c.corner);
  }
}

// Circle sprites reach the target as circles; on the canvas they must keep the pixels of their
// outline (flipped, scaled, outlined, translucent), and a rotated or oval one stays an outline.
TEST_F(RenderTest, CircleSpritesDrawTheSamePixelsAsTheirOutline) {
  auto sprite = [](json extra) {
    json s = {{"type", "SpriteRenderer"}, {"shape", "circle"}, {"color", "#ff8000"}, {"size", {1, 1}}};
    // Anything but an object, such as null, is skipped, because update would throw on it.
    if (extra.is_object()) s.update(extra);
    return json::array({s});
  };
  Scene({{{"name", "Cam"}, {"components", {{{"type", "Camera"}}}}},
         {{"name", "A"}, {"position", {-3.1f, 1.2f}}, {"components", sprite({})}},
         {{"name", "B"},
          {"position", {-1, -1.3f}},
          {"scale", {2, 2}},
          {"components", sprite({{"flipX", true}, {"outlineWidth", 0.1f}, {"outlineColor", "#202020"}})}},
         {{"name", "C"},
          {"position", {1.37f, 0.4f}},
          {"components", sprite({{"color", {0.2, 0.9, 0.3, 0.5}}})}},
         {{"name", "D"}, {"position", {3, -2}}, {"rotation", 30}, {"components", sprite({{"size", {2, 2}}})}},
         {{"name", "E"}, {"position", {-3, -3}}, {"components", sprite({{"size", {0.2f, 0.2f}}})}}});
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  const Canvas& drawn = RenderSystem::Of(*engine)->DrawFrame();
  // The expected picture is built by hand: the camera's gradient, then every sprite's outline
  // polygon in creation order.
  Canvas ref(drawn.width(), drawn.height());
  ref.VerticalGradient(cam->backgroundColor, cam->backgroundBottom);
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    auto* r = Get<SpriteRenderer>(name);
    Affine2 m = cam->WorldToCanvas() * r->LocalToWorld();
    // Multiplied on the right, so the mirror acts in the sprite's own space before its placement.
    if (r->flipX) m = m * Affine2::Scale({-1, 1});
    Vec2 h = r->size * 0.5f;
    // The outline is a larger ellipse painted first, with the fill covering its middle. For B the
    // half size 0.5 grows to 0.6, and scale 2 makes that 1.2 units against 1.0 for the fill.
    if (r->outlineWidth > 0)
      ref.Fill(Canvas::Ellipse(m, h.x + r->outlineWidth, h.y + r->outlineWidth), r->outlineColor);
    ref.Fill(Canvas::Ellipse(m, h.x, h.y), r->color);
  }
  float worst = 0;
  for (int y = 0; y < ref.height(); ++y)
    for (int x = 0; x < ref.width(); ++x) {
      Color a = drawn.Pixel(x, y), b = ref.Pixel(x, y);
      worst = std::max({worst, std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
    }
  // Lets a channel be one step of 255 off through rounding, but not two.
  EXPECT_LE(worst, 1.5f / 255);
}

TEST(BodyTest, LimbAnglesSwingForwardAndFeetReachTheGround) {
  BodyRenderer b;
  b.pose = StickPose{};
  b.pose.upperArmR = b.pose.lowerArmR = 0;
  // At angle zero a leg hangs straight down, so the foot is both segment lengths below the hips.
  b.pose.upperLegL = b.pose.upperLegR = 0;
  StickJoints j = b.Joints();
  EXPECT_NEAR(j.footR.y, b.hipsOffset.y - b.upperLeg - b.lowerLeg, 1e-5);
  EXPECT_NEAR(j.footR.x, 0, 1e-5);
  EXPECT_GT(j.head.y, j.neck.y);
  b.pose.upperLegR = 90;  // straight forward
  // Joints are computed from the pose at the time of the call, so they must be fetched again after
  // each change.
  j = b.Joints();
  EXPECT_NEAR(j.kneeR.x, b.upperLeg, 1e-5);
  EXPECT_NEAR(j.kneeR.y, j.hips.y, 1e-5);
  b.pose.torso = 90;  // leaning back: arms follow the torso, legs do not
  j = b.Joints();
  EXPECT_LT(j.neck.x, j.hips.x);
  EXPECT_NEAR(j.kneeR.x, b.upperLeg, 1e-5);
}

TEST_F(RenderTest, ParticlesBurstLiveTheirLifetimeAndStayWithinTheCap) {
  json ps = {{"type", "ParticleSystem"}, {"looping", false}, {"duration", 0.3},
             {"rateOverTime", 0},        {"burstCount", 30}, {"startLifetime", 0.5},
             {"maxParticles", 20},       {"gravity", 9.8},   {"startSpeed", 0}};
  Scene({{{"name", "Fx"}, {"components", {ps}}}});
  auto* p = Get<ParticleSystem>("Fx");
  Frames();
  // The burst of 30 is cut to the cap of 20.
  EXPECT_EQ(p->particleCount(), 20);
  Frames(35);  // past the longest lifetime
  EXPECT_EQ(p->particleCount(), 0);
  // Without looping, no second burst follows once the 0.3 duration is over, so both the particles
  // and the playing state end.
  EXPECT_FALSE(p->isPlaying());
  // Emitting by hand works on a system that has stopped, and the count rises without waiting for a
  // frame.
  p->Emit(3);
  EXPECT_EQ(p->particleCount(), 3);
}

TEST(LineTest, OutOfRangePositionsAreIgnored) {
  LineRenderer l;
  // Two positions make 0 and 1 the valid indices; the calls below try one past the end and one
  // before the start.
  l.SetPositionCount(2);
  l.SetPosition(1, {3, 4, 0});
  l.SetPosition(2, {9, 9, 0});
  l.SetPosition(-1, {9, 9, 0});
  EXPECT_EQ(l.GetPosition(1), Vec3(3, 4, 0));
  // Reading out of range gives a zero vector, and the writes above must not have grown the line.
  EXPECT_EQ(l.GetPosition(5), Vec3());
  EXPECT_EQ(l.positionCount(), 2);
}

}  // namespace
}  // namespace bv::test
