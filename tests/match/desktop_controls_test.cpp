// Level1 on a desktop: the touch controls stay away, the skill bar is a strip along the bottom
// and the camera keeps the arena floor above it; the first-time key hints.
#include "../support/game_fixture.h"
#include "match/quick_start.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"
#include "player/player_controller.h"
#include "progress/game_control.h"

namespace bv::test {
namespace {

class DesktopControlsTest : public GameTest {
 protected:
  DesktopControlsTest() : GameTest(7, "desktop") {}
  // Null until the local fighter has spawned, so callers poll it while running frames and fetch it
  // again after a level load.
  PlayerController* Fighter() {
    GameObject* go = PlayerController::LocalPlayerInstance();
    return go ? go->GetComponent<PlayerController>() : nullptr;
  }
  void Play() {
    ASSERT_EQ(StartQuickMatch(*engine, {"Level1", "Solo", "solo", "", true}), "");
    for (int i = 0; i < 600 && !Fighter(); ++i) Frames(1);
    ASSERT_TRUE(Fighter());
  }
  // The top edge of an object's rect, in screen pixels from the bottom.
  static float TopFromBottom(GameObject& go) {
    // Pixel y grows downwards here, so the smaller y is the higher edge. Both corners are mapped
    // because either may end up on top. With a screen 640 high and a top edge at y 560, the result
    // is 80.
    auto* rt = go.GetComponent<RectTransform>();
    float top = 1e9f;
    for (Vec2 c : {rt->rectMin(), rt->rectMax()}) top = std::min(top, rt->toPixels().Apply(c).y);
    return static_cast<float>(Screen::height()) - top;
  }
};

TEST_F(DesktopControlsTest, TheArenaFloorStaysAboveTheSkillStripOnCommonScreens) {
  for (auto [w, h] : {std::pair{1136, 640}, {1280, 800}, {1024, 768}, {1920, 1080}, {2560, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Screen::SetSize(w, h);
    // Only the first size finds no fighter and starts a match; the later sizes reload the level
    // within that match.
    if (Fighter())
      ASSERT_TRUE(engine->LoadSceneNow("Level1"));  // the camera fits the screen when the level starts
    else
      Play();
    for (int i = 0; i < 600 && !Fighter(); ++i) Frames(1);
    ASSERT_TRUE(Fighter());
    // On the floor in the middle of the arena, where the camera sits lowest.
    PlayerController* pc = Fighter();
    // The centre of a standing fighter is 0.9 above its feet, so y 1 is a short drop onto the
    // floor. The velocity is cleared so that earlier motion cannot carry it away, and two seconds
    // let the fighter and the camera settle.
    pc->transform().SetPosition({0, 1, 0});
    pc->m_Body->SetVelocity({0, 0});
    Seconds(2);
    ASSERT_LT(pc->transform().position().y, 1.2f) << "the fighter stands on the floor";
    EXPECT_FALSE(engine->Find("HUD/Controls/Touch")) << "no touch controls on a desktop";
    GameObject* strip = engine->Find("HUD/Controls/SkillBar");
    ASSERT_TRUE(strip);
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    // World y 0 is the arena floor. Screen points count from the bottom, as TopFromBottom does, so
    // the two can be compared directly.
    float floor = cam->WorldToScreenPoint({0, 0, 0}).y;
    float feet = cam->WorldToScreenPoint(pc->transform().position() - Vec3{0, 0.9f, 0}).y;
    EXPECT_GT(floor, TopFromBottom(*strip)) << "the floor is behind the skill strip";
    EXPECT_GT(feet, TopFromBottom(*strip));
    // A fifth of the height: 128 pixels on a screen of 640, 216 on one of 1080.
    EXPECT_LT(TopFromBottom(*strip), 0.2f * h) << "the strip is slim";
  }
}

TEST_F(DesktopControlsTest, ChargeHintShowsWhenTheMagazineRunsDryUntilTheFirstCharge) {
  Play();
  Seconds(1);
  // Gives null when the hint is already showing, so the assertion below checks both that the hint
  // exists and that it starts hidden.
  GameObject* hint = engine->Find("HUD/Controls/Hints")->transform().Find("Charge")->gameObject().activeSelf()
                         ? nullptr
                         : &engine->Find("HUD/Controls/Hints")->transform().Find("Charge")->gameObject();
  ASSERT_TRUE(hint) << "no hint with a full magazine";
  PlayerController* pc = Fighter();
  pc->CurrentBullets = 0;
  Frames(3);
  EXPECT_TRUE(hint->activeSelf());
  EXPECT_EQ(hint->transform().Find("Label")->gameObject().GetComponent<Text>()->text, "C to charge");
  engine->input().SetKey("C", true);
  Seconds(0.5f);
  EXPECT_TRUE(pc->chargebtnbool);
  EXPECT_FALSE(hint->activeSelf());
  engine->input().SetKey("C", false);
  // The magazine is emptied a second time, which meets the hint's condition again. Staying hidden
  // now shows that the first charge retired the hint, not merely that the magazine was full.
  Seconds(3);
  pc->CurrentBullets = 0;
  Frames(3);
  EXPECT_FALSE(hint->activeSelf()) << "shown once for good";
}

TEST_F(DesktopControlsTest, TheLeaveButtonOfTheMatchSettingsLeavesTheRoomForTheLevelSelect) {
  Play();
  GameObject* controls = engine->Find("HUD/Controls");
  ASSERT_TRUE(controls);
  controls->transform().Find("Panels/SettingsButton")->gameObject().GetComponent<Button>()->Press();
  Frames(1);
  Transform* leave = controls->transform().Find("Panels/Settings/Leave");
  // A child can be active itself while its panel is closed, so the whole chain of parents is
  // checked.
  ASSERT_TRUE(leave && leave->gameObject().activeInHierarchy());
  leave->gameObject().GetComponent<Button>()->Press();
  for (int i = 0; i < 600 && engine->sceneName() != "Levels"; ++i) Frames(1);
  EXPECT_EQ(engine->sceneName(), "Levels");
}

}  // namespace
}  // namespace bv::test
