/*
 * Times the home screen's cover image and the hero's spring animation. HomeTest gives a
 * HomeManager an image to fade, and RunTo steps frames of 0.05 s up to a chosen time, so each
 * check falls just before or after the 0.6 s at which the opening fade ends.
 */
#include "frontend/home_manager.h"
#include "frontend_fixture.h"
#include "platform/ui/graphics.h"

namespace bv::test {
namespace {

class HomeTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    GameObject& canvas = engine->CreateObject("Canvas");
    canvas.AddComponent<UICanvas>();
    GameObject& cover = engine->CreateObject("Cover", &canvas.transform());
    cover.AddComponent<RectTransform>();
    image = &cover.AddComponent<Image>();
    GameObject& go = engine->CreateObject("Home");
    home = &go.AddComponent<HomeManager>();
    home->fadeScreenImage = image;
  }
  // Runs frames of 0.05 s until t seconds have passed since the screen opened.
  void RunTo(double t) {
    while (engine->time().time + 1e-6 < t) engine->Frame(0.05f);
  }
  Image* image = nullptr;
  HomeManager* home = nullptr;
};

TEST_F(HomeTest, CoverFadesAwayAndIsDisabledAfterSixTenths) {
  RunTo(0.35);
  EXPECT_TRUE(image->enabled());
  EXPECT_GT(image->fadeAlpha(), 0.0f);
  EXPECT_LT(image->fadeAlpha(), 1.0f);
  RunTo(0.55);
  EXPECT_TRUE(image->enabled());
  RunTo(0.65);
  EXPECT_EQ(image->fadeAlpha(), 0.0f);
  EXPECT_FALSE(image->enabled());
}

TEST_F(HomeTest, EarlyFadeInRestartsFromClearAndTheOpeningStillDisablesTheCover) {
  RunTo(0.3);
  // Two routines now overlap: the new fade raises the alpha from 0, while the opening still
  // switches the image off at 0.6 s, before the new fade is complete.
  home->FadeScreen();
  EXPECT_TRUE(image->enabled());
  EXPECT_EQ(image->fadeAlpha(), 0.0f);  // jumps to clear at once
  RunTo(0.5);
  EXPECT_GT(image->fadeAlpha(), 0.0f);
  RunTo(0.65);
  EXPECT_FALSE(image->enabled());
}

TEST_F(HomeTest, FadeInAfterTheOpeningCoversTheScreen) {
  RunTo(1.0);
  ASSERT_FALSE(image->enabled());
  home->FadeScreen();
  EXPECT_TRUE(image->enabled());
  // 0.6 s after the call the cover is opaque, and no routine is left running.
  RunTo(1.6);
  EXPECT_EQ(image->fadeAlpha(), 1.0f);
  EXPECT_EQ(home->RoutineCount(), 0u);
}

TEST_F(HomeTest, CharacterSpringSquashesAndSpringsBackForever) {
  GameObject& hero = engine->CreateObject("Hero");
  home->StartRoutine(home->CharacterSpring(&hero));
  // Starts at the resting scale, so only a squash can lower it; the deepest point is 2% below
  // rest.
  float lowest = 1;
  for (int i = 0; i < 60; ++i) {  // three cycles of 0.7 s
    engine->Frame(0.05f);
    lowest = std::min(lowest, hero.transform().localScale().y);
  }
  EXPECT_NEAR(lowest, 0.98f, 1e-4f);
  EXPECT_GE(home->RoutineCount(), 1u);
}

}  // namespace
}  // namespace bv::test
