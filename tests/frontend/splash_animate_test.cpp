/*
 * Checks that a tap on the splash screen clicks and changes scene, and that AnimateController's
 * routines move, scale and spin transforms frame by frame. Scenes and templates are built in
 * memory as JSON and loaded by name. The animation tests start routines on one object and animate
 * another, so the animated one can be destroyed while the routine's owner lives on. RoutineCount
 * tells them when a routine has ended.
 */
#include "audio/audio_manager.h"
#include "frontend/animate_controller.h"
#include "frontend/splash_screen.h"
#include "frontend_fixture.h"

namespace bv::test {
namespace {

TEST_F(FrontendTest, TapPlaysTheClickOnceAndLoadsTheConfiguredScene) {
  engine->content().AddScene(
      "SplashT", {{"objects",
                   {{{"template", "AudioManager"}},
                    {{"name", "Splash"}, {"components", {{{"type", "SplashScreen"}, {"scene", "Next"}}}}}}}});
  engine->content().AddScene("Next", {{"objects", Json::array()}});
  ASSERT_TRUE(engine->LoadSceneNow("SplashT"));
  Frames(1);
  auto* splash = engine->FindObjectOfType<SplashScreen>();
  ASSERT_TRUE(splash);
  // Forgets earlier sounds, so the count below covers the tap alone.
  audio->ClearPlays();
  ASSERT_TRUE(engine->CallMethod(*splash, "TapToStart"));
  Frames(1);
  EXPECT_EQ(engine->sceneName(), "Next");
  EXPECT_EQ(Plays("click"), 1);
  ASSERT_TRUE(AudioManager::instance());
  // The new scene has no objects of its own, so a source still playing the click must have
  // survived the load. Without that the sound would be cut off by the scene change.
  bool clickStillPlaying = false;
  for (auto* src : engine->FindObjectsOfType<AudioSource>())
    if (src->clip.name == "click") clickStillPlaying = audio->IsPlaying(*src);
  EXPECT_TRUE(clickStillPlaying);
}

TEST_F(FrontendTest, SecondAnimateControllerRemovesItselfAndTheFirstSurvivesLoads) {
  engine->content().AddTemplate("Anim",
                                {{"name", "Anim"}, {"components", {{{"type", "AnimateController"}}}}});
  engine->content().AddScene("Empty", {{"objects", Json::array()}});
  GameObject* first = engine->Instantiate("Anim");
  GameObject* second = engine->Instantiate("Anim");
  ASSERT_TRUE(first && second);
  // The second object is gone after the next frame and its raw pointer with it; the Refs can still
  // be asked.
  Ref<GameObject> a = first, b = second;
  Frames(1);
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(AnimateController::Instance(), first->GetComponent<AnimateController>());
  ASSERT_TRUE(engine->LoadSceneNow("Empty"));
  EXPECT_TRUE(a);
  EXPECT_TRUE(AnimateController::Instance());
}

class AnimateTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    host = &engine->CreateObject("Host");
    host->AddComponent<AnimateController>();
    target = &engine->CreateObject("Target");
  }
  GameObject* host = nullptr;
  GameObject* target = nullptr;
};

TEST_F(AnimateTest, ScaleInterpolatesAfterTheDelayAndEndsExactly) {
  // framesToEnd is the delay plus the duration in whole frames, rounded up: a delay of 0.25 at 0.1
  // a frame takes 3, and a duration of 0.5 takes 5.
  const struct {
    const char* what;
    float duration, delay, dt;
    int framesToEnd;
  } cases[] = {
      {"zero duration sets the end at once", 0, 0, 0.1f, 0},
      {"zero duration after a delay", 0, 0.25f, 0.1f, 3},
      {"a long frame overshoots", 0.5f, 0, 0.7f, 1},
      {"several frames", 0.5f, 0, 0.1f, 5},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A scale that is neither start nor end, so the final value can only come from the routine.
    target->transform().SetLocalScale({3, 3, 3});
    auto& ac = *host->GetComponent<AnimateController>();
    ac.StartRoutine(AnimateController::AnimateLocalScale(&target->transform(), {1, 1, 0}, {1, 0.5f, 0},
                                                         c.duration, c.delay));
    int frames = 0;
    // The cap of 100 frames turns a routine that never ends into a failed check instead of a hang.
    while (ac.RoutineCount() > 0 && frames < 100) {
      Frames(1, c.dt);
      ++frames;
    }
    EXPECT_LE(frames, c.framesToEnd + 1);
    // Compared exactly, not nearly: the last step must land on the end value even when a frame of
    // 0.7 overshoots a duration of 0.5.
    EXPECT_EQ(target->transform().localScale(), (Vec3{1, 0.5f, 0}));
  }
}

TEST_F(AnimateTest, ScaleGoesThroughTheMiddle) {
  auto& ac = *host->GetComponent<AnimateController>();
  // Sets the last frame's time to 0.25, so the first step gives a quarter of the way from 0 to 2,
  // which is 0.5, and the next frame gives 1.0.
  Frames(1, 0.25f);
  // The first step runs at once with the last frame's time.
  ac.StartRoutine(AnimateController::AnimateLocalScale(&target->transform(), {0, 0, 0}, {2, 2, 0}, 1, 0));
  EXPECT_NEAR(target->transform().localScale().x, 0.5f, 1e-4f);
  Frames(1, 0.25f);
  EXPECT_NEAR(target->transform().localScale().x, 1.0f, 1e-4f);
}

TEST_F(AnimateTest, MoveEndsOnTheTargetAndSpinNeverEnds) {
  auto& ac = *host->GetComponent<AnimateController>();
  Frames(1, 0.1f);
  ac.StartRoutine(
      AnimateController::AnimateLocalLinearMovement(&target->transform(), {0, 0, 0}, {4, 2, 0}, 0.3f));
  GameObject& wheel = engine->CreateObject("Wheel");
  ac.StartRoutine(AnimateController::AnimateLinearInfiniteRotation(&wheel.transform(), 90));
  Frames(10, 0.1f);
  EXPECT_EQ(target->transform().localPosition(), (Vec3{4, 2, 0}));
  // The move of 0.3 seconds is long over after ten frames of 0.1, so the one routine left is the
  // spin.
  EXPECT_EQ(ac.RoutineCount(), 1u);
  // Each step turns 90 * 0.1 = 9 degrees, and 11 steps make 99.
  EXPECT_NEAR(wheel.transform().localRotation(), 99.0f, 1e-3f);  // the first step and ten frames
}

TEST_F(AnimateTest, RoutineEndsWhenTheAnimatedObjectGoes) {
  auto& ac = *host->GetComponent<AnimateController>();
  Frames(1);
  ac.StartRoutine(AnimateController::AnimateLinearInfiniteRotation(&target->transform(), 90));
  Frames(2);
  // The routine must notice that its transform is gone and end, since its owner is still alive and
  // would keep running it.
  engine->Destroy(target);
  Frames(3);
  EXPECT_EQ(ac.RoutineCount(), 0u);
}

}  // namespace
}  // namespace bv::test
