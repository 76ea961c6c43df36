/*
 * Tests three screen helpers: the camera that widens its view on narrow screens, the arrows that
 * point at fighters out of view, and the keys that go back or quit. The arrow geometry is first
 * checked alone through PlaceIndicatorFor, then through IndicatorPanel with its pool of arrows,
 * and last in the real Level1 together with the camera fit. Screen size is shared by all tests, so
 * a test that changes it sets 1136 x 640 again at the end.
 */
#include <tuple>

#include "frontend/back_keys.h"
#include "frontend/indicator_panel.h"
#include "frontend/scale_width_camera.h"
#include "frontend_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/graphics.h"

namespace bv::test {
namespace {

TEST_F(FrontendTest, CameraKeepsTheDesignedWidthOnNarrowScreens) {
  const struct {
    // The expected size is the designed size times 1.775 / aspect, and never less than the
    // designed size. For 1024 x 768 the aspect is 1.3333, the factor 1.33125 and the size 4.5 *
    // 1.33125 = 5.9906.
    int w, h;
    float designed, size;
  } cases[] = {{1136, 640, 4.5f, 4.5f},            // the design: x = 1
               {1024, 768, 4.5f, 5.9906f},         // 4:3, x ~ 0.751
               {2400, 1080, 4.5f, 4.5f},           // wider shows more at the sides
               {640, 1136, 4.5f, 4.5f * 3.1506f},  // portrait
               {1024, 768, 7, 7 * 1.33125f}};      // a scene designed at another size
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen::SetSize(c.w, c.h);
    GameObject& go = engine->CreateObject("Cam");
    auto& cam = go.AddComponent<Camera>();
    cam.orthographicSize = 10;  // whatever the scene said, the fitter starts from the design
    auto& fit = go.AddComponent<ScaleWidthCamera>();
    fit.orthographicSize = c.designed;
    fit.Awake();  // as data would have set the field before waking
    // Awake only puts the designed size in place; the fit to the screen follows in the first
    // frame.
    EXPECT_FLOAT_EQ(cam.orthographicSize, c.designed);
    EXPECT_NEAR(fit.targetAspect, 1.775f, 1e-6f);
    Frames(1);
    EXPECT_NEAR(cam.orthographicSize, c.size, 1e-3f);
    // Fitting again each frame would multiply the size again, from 5.99 to 7.98 in the second
    // frame.
    Frames(5);  // once only
    EXPECT_NEAR(cam.orthographicSize, c.size, 1e-3f);
    // Removed at once so that the next case starts without this camera.
    engine->DestroyImmediate(&go);
  }
  Screen::SetSize(1136, 640);
}

TEST(IndicatorPlacement, ArrowsSitOnTheInnerRectangleAlongTheRay) {
  const float w = 1000, h = 500;  // centre (500, 250), bounds (450, 225)
  // An arrow lies where the ray from the centre to the point meets a rectangle of 0.9 times the
  // half size. For (600, 1250) the offset is (100, 1000); the top is met at 225 / 1000 = 0.225,
  // which gives (522.5, 475). Degrees count from straight up, positive to the left, here
  // -atan(0.1) = -5.71.
  const struct {
    const char* what;
    Vec3 p;
    bool placed;
    Vec2 at;
    float degrees;
  } cases[] = {{"right", {1500, 250, 0}, true, {950, 250}, -90},
               {"left", {-300, 250, 0}, true, {50, 250}, 90},
               {"above", {500, 900, 0}, true, {500, 475}, 0},
               {"below", {500, -40, 0}, true, {500, 25}, 180},
               {"steep up-right", {600, 1250, 0}, true, {522.5f, 475}, -5.7106f},
               {"shallow down-left", {-1500, 50, 0}, true, {50, 205}, 95.7106f},
               {"x exactly 0 is off screen", {0, 250, 0}, true, {50, 250}, 90},
               {"y exactly the height is off screen", {500, 500, 0}, true, {500, 475}, 0},
               {"on screen", {10, 10, 0}, false, {}, 0},
               {"centre", {500, 250, 5}, false, {}, 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto place = PlaceIndicatorFor(c.p, w, h);
    ASSERT_EQ(place.has_value(), c.placed);
    if (!place) continue;
    EXPECT_NEAR(place->position.x, c.at.x, 1e-3f);
    EXPECT_NEAR(place->position.y, c.at.y, 1e-3f);
    // Takes the difference to the nearest full turn, so that 180 and -180 count as the same
    // direction.
    float d = std::remainder(place->degrees - c.degrees, 360.0f);
    EXPECT_NEAR(d, 0, 1e-3f) << place->degrees;
  }
}

class IndicatorTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    Screen::SetSize(1136, 640);
    engine->content().AddTemplate("ArrowT", {{"name", "Arrow"},
                                             {"components",
                                              {{{"type", "RectTransform"}, {"sizeDelta", {40, 40}}},
                                               {{"type", "Image"}, {"sprite", {{"shape", "arrow"}}}},
                                               {{"type", "ElementIndicator"}}}}});
    GameObject& cam = engine->CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().SetPosition({0, 0, -10});
    cam.AddComponent<Camera>().orthographicSize = 5;  // 17.75 x 10 world units on screen
    GameObject& canvas = engine->CreateObject("Canvas");
    canvas.AddComponent<UICanvas>();
    GameObject& go = engine->CreateObject("Indicators", &canvas.transform());
    auto& rt = go.AddComponent<RectTransform>();
    // Anchors at opposite corners and no extra size stretch the panel over the whole canvas.
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    panel = &go.AddComponent<IndicatorPanel>();
    panel->indicatorPrefab = {"ArrowT"};
  }
  GameObject& Fighter(Vec3 at) {
    GameObject& f = engine->CreateObject("Fighter");
    f.tag = "Player";
    f.transform().SetPosition(at);
    return f;
  }
  IndicatorPanel* panel = nullptr;
};

TEST_F(IndicatorTest, ArrowsArePooledReusedAndTrimmedAtMostOnceASecond) {
  GameObject& east = Fighter({30, 0, 0});
  Fighter({-30, 2, 0});
  Fighter({1, 1, 0});  // on screen: no arrow
  // Out of view like the two fighters, but with another tag, so it must not get an arrow.
  GameObject& mine = engine->CreateObject("Mine");
  mine.tag = "LocalPlayer";
  mine.transform().SetPosition({0, 40, 0});
  Frames(1);
  ASSERT_EQ(panel->indicatorPool.size(), 2u);
  // The cursor is the number of arrows used in this frame; pool entries from that index on are
  // spare.
  EXPECT_EQ(panel->indicatorCursor, 2);
  ElementIndicator* first = panel->indicatorPool[0].get();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->gameObject().transform().parent(), &panel->transform());
  // The centre is 568, and the arrow sits 0.45 screen widths to its right, at 1079.2.
  EXPECT_NEAR(first->screenPosition.x, 568 + 0.45f * 1136, 0.01f);
  EXPECT_NEAR(first->screenPosition.y, 320, 0.01f);
  EXPECT_NEAR(first->transform().localRotation(), -90, 1e-3f);
  EXPECT_EQ(first->GetComponent<Image>()->color.r, 1.0f);
  EXPECT_EQ(first->GetComponent<Image>()->color.g, 0.0f);

  Frames(10);  // the same arrows every frame
  EXPECT_EQ(panel->indicatorPool.size(), 2u);
  EXPECT_EQ(panel->indicatorPool[0].get(), first);

  // Back on screen: its arrow stays where it was until the next clean-up.
  east.transform().SetPosition({2, 0, 0});
  // Copied before the frame. The west fighter used entry 1 so far and moves to entry 0, so both
  // entries must show this x afterwards.
  Vec2 left = panel->indicatorPool[1]->screenPosition;
  Frames(1);
  EXPECT_EQ(panel->indicatorCursor, 1);
  ASSERT_EQ(panel->indicatorPool.size(), 2u);
  Ref<ElementIndicator> spare = panel->indicatorPool[1];
  EXPECT_EQ(spare->screenPosition.x, left.x);  // unused, unmoved
  EXPECT_EQ(first->screenPosition.x, left.x);  // the west fighter took the first entry
  int frames = 0;
  // The limit of 120 keeps a pool that never shrinks from hanging the test; 61 frames are the
  // one-second interval plus one.
  while (panel->indicatorPool.size() == 2 && frames < 120) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(panel->indicatorPool.size(), 1u);
  EXPECT_LE(frames, 61);
  // The pool drops the entry first; the Ref is checked a frame later, when the object itself is
  // gone.
  Frames(1);
  EXPECT_FALSE(spare);  // destroyed with the clean-up
}

TEST_F(FrontendTest, BackKeysActOnReleaseOnly) {
  engine->content().AddScene(
      "BackT", {{"objects",
                 {{{"name", "Keys"}, {"components", {{{"type", "Backandquit"}, {"stringBack", "Away"}}}}}}}});
  engine->content().AddScene("Away",
                             {{"objects", {{{"name", "Keys"}, {"components", {{{"type", "quit"}}}}}}}});
  ASSERT_TRUE(engine->LoadSceneNow("BackT"));
  Frames(1);
  engine->input().SetKey("Escape", true);
  Frames(3);
  EXPECT_EQ(engine->sceneName(), "BackT");
  engine->input().SetKey("Escape", false);
  // One frame sees the release and queues the load, the next runs in "Away". The same release must
  // not reach the quit behaviour there.
  Frames(2);
  EXPECT_EQ(engine->sceneName(), "Away");
  EXPECT_FALSE(engine->quitRequested());
  engine->input().SetKey("Escape", true);
  Frames(1);
  EXPECT_FALSE(engine->quitRequested());
  engine->input().SetKey("Escape", false);
  Frames(1);
  EXPECT_TRUE(engine->quitRequested());
}

}  // namespace
}  // namespace bv::test

namespace bv::test {
namespace {

TEST_F(FrontendTest, Level1FitsItsCameraAndPointsAtOtherFighters) {
  // Level1 is designed at size 7, so 1136 x 640 keeps it and 1024 x 768 needs 7 * 1.33125 = 9.32.
  for (auto [w, h, size] : {std::tuple{1136, 640, 7.0f}, std::tuple{1024, 768, 7 * 1.33125f}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Screen::SetSize(w, h);
    // Loading again in the second pass also removes the "Other" of the first, which would
    // otherwise claim a second arrow.
    ASSERT_TRUE(engine->LoadSceneNow("Level1"));
    Frames(1);
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam && cam->GetComponent<ScaleWidthCamera>());
    EXPECT_NEAR(cam->orthographicSize, size, 1e-3f);
    auto panels = engine->FindObjectsOfType<IndicatorPanel>();
    ASSERT_EQ(panels.size(), 1u);
    GameObject& other = engine->CreateObject("Other");
    other.tag = "Player";
    // Both sizes show 12.4 units to each side of the camera, so 60 units to the right is out of
    // view on either screen.
    other.transform().SetPosition(cam->transform().position() + Vec3{60, 0, 10});
    Frames(1);
    ASSERT_EQ(panels[0]->indicatorPool.size(), 1u);
    // Half the width plus 0.45 of it puts the arrow at 0.95 of the width.
    EXPECT_NEAR(panels[0]->indicatorPool[0]->screenPosition.x, 0.95f * static_cast<float>(w), 1.0f);
    EXPECT_NEAR(panels[0]->indicatorPool[0]->angle, -90, 0.5f);
  }
  Screen::SetSize(1136, 640);
}

}  // namespace
}  // namespace bv::test
