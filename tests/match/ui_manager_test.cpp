/*
 * Drives the death screen through a running engine: a UIManager is built with its panels, button
 * and text, its OnPlayerDie routine is started, and in some tests the respawn button is pressed.
 * The checks then read the widgets, object tags, sound count and recorded advertisement calls. The
 * manager has to exist first, because the routine and the button both act on it. Checks placed
 * right after StartRoutine or Press, with no frame between, cover what happens inside those calls.
 */
#include "match/ui_manager.h"
#include "match_fixture.h"
#include "platform/physics/builtin.h"
#include "platform/services/services.h"

namespace bv::test {
namespace {

class DeathScreenTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    ASSERT_TRUE(engine->Instantiate("AudioManager"));
    auto recording = std::make_unique<RecordingAds>(*engine);
    // The next line hands ownership to the services, so the plain pointer is taken before the move
    // and is good only while they keep this object.
    ads = recording.get();
    Services::Of(*engine).SetAds(std::move(recording));
  }
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    for (auto& c : ads->calls()) out.push_back(c.what);
    return out;
  }
  RecordingAds* ads = nullptr;
  // For managers that must survive their first frame: the result is dereferenced unchecked, so a
  // manager expected to remove itself needs MakeScreen.
  UIManager& Screen(int deadDuration = 10) { return *MakeScreen(deadDuration); }
  // Null when the new manager removed itself.
  UIManager* MakeScreen(int deadDuration = 10) {
    GameObject* go =
        Build({{"name", "UI"},
               {"components",
                {{{"type", "UIManager"},
                  {"respawnPanel", {{"ref", "Respawn"}}},
                  {"controlPanel", {{"ref", "Controls"}}},
                  {"respawnButton", {{"ref", "Respawn/Button"}}},
                  {"respawnText", {{"ref", "Respawn/Count"}}},
                  {"deadDuration", deadDuration}}}},
               {"children",
                {{{"name", "Controls"}},
                 {{"name", "Respawn"},
                  {"active", false},
                  {"children",
                   {{{"name", "Button"},
                     {"components",
                      {{{"type", "Button"},
                        {"onClick", {{{"target", {{"ref", "."}}}, {"method", "OnPlayerRespawn"}}}}}}}},
                    {{"name", "Count"}, {"components", {{{"type", "Text"}}}}}}}}}}});
    EXPECT_TRUE(go);
    // A duplicate manager removes itself during the coming frame. The Ref tests false once its
    // object is gone, where the plain pointer would dangle.
    Ref<GameObject> made(go);
    Frames(1);
    return made ? made->GetComponent<UIManager>() : nullptr;
  }
  // The countdown runs on the fighter's own object, as the fighter's death starts it.
  GameObject& Fighter() { return engine->CreateObject("Fighter"); }
};

TEST_F(DeathScreenTest, CountsTenToOneWithTheButtonLockedAndControlsHidden) {
  UIManager& ui = Screen();
  GameObject& fighter = Fighter();
  Frames(1);
  fighter.AddComponent<Spinner>().StartRoutine(ui.OnPlayerDie(), "OnPlayerDie");
  std::vector<std::string> shown;
  // 660 frames are eleven seconds at 60 a second, one more than the countdown, so the final empty
  // text is sampled too. The first sample is taken before any frame and must already read 10.
  for (int frame = 0; frame < 60 * 11; ++frame) {
    const std::string& t = ui.respawnText->text;
    // Repeats of the last text are skipped, so the many frames that show 9 leave one entry.
    if (shown.empty() || shown.back() != t) shown.push_back(t);
    if (!t.empty()) {
      EXPECT_FALSE(ui.respawnButton->interactable);
      EXPECT_FALSE(ui.controlPanel->activeSelf());
      EXPECT_TRUE(ui.respawnPanel->activeSelf());
    }
    Frames(1);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", ""}));
  EXPECT_TRUE(ui.respawnButton->interactable);
  // The end of the countdown only unlocks the button; the controls stay hidden until the respawn
  // itself.
  EXPECT_FALSE(ui.controlPanel->activeSelf());
}

TEST_F(DeathScreenTest, ZeroDurationEnablesRespawnAtOnce) {
  UIManager& ui = Screen(0);
  // Without a leftover text the check for an empty one would pass even if the routine never
  // touched it.
  ui.respawnText->text = "old";
  ui.StartRoutine(ui.OnPlayerDie());
  EXPECT_EQ(ui.respawnText->text, "");
  EXPECT_TRUE(ui.respawnButton->interactable);
  EXPECT_TRUE(ui.respawnPanel->activeSelf());
}

TEST_F(DeathScreenTest, RespawnRemovesTrapsRestoresControlsAndPlaysItsSound) {
  UIManager& ui = Screen(0);
  ui.StartRoutine(ui.OnPlayerDie());
  for (int i = 0; i < 3; ++i) engine->CreateObject("kunai").tag = "Ranjau1";
  engine->CreateObject("spikes").tag = "Ranjau";
  ui.respawnButton->Press();
  EXPECT_EQ(ui.kunais.size(), 3u);
  EXPECT_TRUE(engine->FindGameObjectsWithTag("Ranjau1").empty()) << "out of play before the fighter is back";
  EXPECT_FALSE(ui.respawnPanel->activeSelf());
  EXPECT_TRUE(ui.controlPanel->activeSelf());
  EXPECT_EQ(PlaysOf("respawn"), 1);
  Frames(1);
  // Pressing the button took the traps out of the tag search at once, but their Refs are checked
  // only after a frame has passed. The differently tagged spikes must stay.
  for (auto& k : ui.kunais) EXPECT_FALSE(k);
  EXPECT_EQ(engine->FindGameObjectsWithTag("Ranjau").size(), 1u);
}

TEST_F(DeathScreenTest, ASecondManagerRemovesItselfAndACountdownOutlivesNothing) {
  UIManager& ui = Screen();
  EXPECT_EQ(UIManager::Instance(), &ui);
  Ref<UIManager> second = MakeScreen();
  EXPECT_FALSE(second);
  EXPECT_EQ(UIManager::Instance(), &ui);

  GameObject& fighter = Fighter();
  fighter.AddComponent<Spinner>().StartRoutine(ui.OnPlayerDie(), "OnPlayerDie");
  // Stops the ten second countdown partway, so the routine still has steps to run when its manager
  // goes.
  Seconds(2);
  engine->Destroy(&ui.gameObject());
  Seconds(10);  // the routine on the fighter finds its manager gone and ends quietly
  EXPECT_EQ(UIManager::Instance(), nullptr);
}

TEST_F(DeathScreenTest, EachDeathShowsTheLoadedAdvertisementAndRespawnLoadsTheNext) {
  UIManager& ui = Screen(0);
  ASSERT_EQ(Calls(), (std::vector<std::string>{"create-interstitial", "load"}));
  const AdCall& load = ads->calls()[1];
  EXPECT_EQ(load.adUnitId, Services::Of(*engine).settings().ads.interstitialUnitId);
  EXPECT_EQ(load.testDevices, Services::Of(*engine).settings().TestDevices());
  EXPECT_EQ(load.testDevices.at(0), kAdSimulator);
  Frames(1);
  ui.StartRoutine(ui.OnPlayerDie());
  // With a zero duration the button is already unlocked. The death adds the show, and the press
  // adds the second create and load.
  ui.respawnButton->Press();
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"create-interstitial", "load", "show", "create-interstitial", "load"}));
  engine->Destroy(&ui.gameObject());
  Frames(1);
  EXPECT_EQ(Calls().back(), "destroy") << "the manager takes its interstitial with it";
}

}  // namespace
}  // namespace bv::test
