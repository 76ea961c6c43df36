/*
 * Checks that the menu keeps the stored volume, the listener's volume, the slider, the mute
 * buttons' faces and the canvas in agreement. Each test builds a menu through the fixture, then
 * drives it by calling it directly, by moving the slider or by pressing Escape, and reads the
 * result back from the preferences, the listener and the sprites. Preferences and listener volume
 * outlive a menu, so a second menu in the same test starts from what the first one left.
 */
#include "match/menu_manager.h"
#include "match_fixture.h"

namespace bv::test {
namespace {

class MenuTest : public MatchTest {
 protected:
  // The menu with its overlay (hidden), two mute buttons and the slider bound to UpdateSoundVolume.
  MenuManager& Menu(float sliderStart = 1) {
    auto image = [](const char* name) {
      return Json{{"name", name}, {"components", {{{"type", "Image"}, {"sprite", {{"glyph", "?"}}}}}}};
    };
    GameObject* go = Build(
        {{"name", "Menu"},
         {"components",
          {{{"type", "MenuManager"},
            {"menuCanvas", {{"ref", "Canvas"}}},
            {"muteButton", {{"ref", "Mute1"}}},
            {"muteButton2", {{"ref", "Mute2"}}},
            {"mutedButtonSprite", {{"glyph", "muted"}}},
            {"unmutedButtonSprite", {{"glyph", "sound"}}},
            {"volumeSlider", {{"ref", "Slider"}}}}}},
         {"children",
          {{{"name", "Canvas"}, {"active", false}},
           image("Mute1"),
           image("Mute2"),
           {{"name", "Slider"},
            {"components",
             {{{"type", "Slider"},
               {"value", sliderStart},
               {"onValueChanged", {{{"target", {{"ref", "."}}}, {"method", "UpdateSoundVolume"}}}}}}}}}}});
    EXPECT_TRUE(go);
    Frames(1);
    return *go->GetComponent<MenuManager>();
  }
  std::string Face(const Ref<GameObject>& b) { return b->GetComponent<Image>()->sprite.glyph; }
  Slider& SliderOf(MenuManager& m) { return *m.volumeSlider; }
  // Holds the key for one frame and releases it for another, so that each call counts as a new
  // press.
  void Escape() {
    engine->input().SetKey("Escape", true);
    Frames(1);
    engine->input().SetKey("Escape", false);
    Frames(1);
  }
};

TEST_F(MenuTest, FirstRunStoresHalfVolumeAndAStoredVolumeIsUsed) {
  {
    MenuManager& m = Menu();
    // The fallback of -1 makes a missing preference fail here instead of passing for a stored
    // volume.
    EXPECT_FLOAT_EQ(engine->prefs().GetFloat(kPrefVolume, -1), 0.5f);
    EXPECT_FLOAT_EQ(SliderOf(m).value(), 0.5f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
    EXPECT_FALSE(m.isMuted);
    engine->Destroy(&m.gameObject());
  }
  engine->prefs().SetFloat(kPrefVolume, 0.2f);
  // Full volume replaces the 0.5 left by the first menu, so the 0.2 read below can only have been
  // applied by the new menu as it starts.
  AudioListener::SetVolume(1);
  MenuManager& m = Menu(0.2f);  // the slider already shows it, so it reports no change
  EXPECT_FLOAT_EQ(SliderOf(m).value(), 0.2f);
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat(kPrefVolume, -1), 0.2f);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.2f);
}

TEST_F(MenuTest, UnmuteRestoresTheStoredVolumeAndTheSliderUnmutesOnlyTheFirstFace) {
  MenuManager& m = Menu();
  m.ToggleMute();
  EXPECT_TRUE(m.isMuted);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0);
  EXPECT_EQ(Face(m.muteButton), "muted");
  EXPECT_EQ(Face(m.muteButton2), "muted");

  SliderOf(m).SetValue(0.8f);
  EXPECT_FALSE(m.isMuted);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.8f);
  EXPECT_FLOAT_EQ(engine->prefs().GetFloat(kPrefVolume), 0.8f);
  EXPECT_EQ(Face(m.muteButton), "sound");
  EXPECT_EQ(Face(m.muteButton2), "muted");

  m.ToggleMute();
  SliderOf(m).SetValueWithoutNotify(0.1f);  // moved but not reported: not stored
  // The slider stands at 0.1 and the preference at 0.8, so hearing 0.8 again shows that unmuting
  // reads the preference.
  m.ToggleMute();
  EXPECT_FALSE(m.isMuted);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.8f);
  EXPECT_EQ(Face(m.muteButton2), "sound");
}

TEST_F(MenuTest, EscapeOpensWithTheCurrentFaceAndClosesWithoutTouchingFaces) {
  MenuManager& m = Menu();
  EXPECT_FALSE(m.menuCanvas->activeSelf());
  m.ToggleMute();
  // A glyph the menu itself never sets: if it is still there after Escape, the faces were not
  // rewritten.
  m.muteButton->GetComponent<Image>()->sprite.glyph = "stale";
  Escape();
  EXPECT_TRUE(m.menuCanvas->activeSelf());
  EXPECT_EQ(Face(m.muteButton), "muted");
  m.muteButton->GetComponent<Image>()->sprite.glyph = "stale";
  Escape();
  EXPECT_FALSE(m.menuCanvas->activeSelf());
  EXPECT_EQ(Face(m.muteButton), "stale");
  // Opens the canvas again so that Continue has something to close.
  Escape();
  m.Continue();
  EXPECT_FALSE(m.menuCanvas->activeSelf());
}

}  // namespace
}  // namespace bv::test
