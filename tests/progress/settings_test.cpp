// The control settings: the screen over the level select, its switches (each saves its flag),
// the on-screen controls preference and what the match makes of them.
#include "platform/input/bindings.h"
#include "platform/render/draw_target.h"
#include "platform/services/services.h"
#include "progress/onscreen_controls.h"
#include "progress/settings_panels.h"
#include "unlock_fixture.h"

namespace bv::test {
namespace {

// Press and Shown take paths below Canvas/Settings of the Levels scene, so OpenSettings has to run
// first: Obj throws when a path leads to no object.
class SettingsTest : public UnlockTest {
 protected:
  void OpenSettings() {
    ASSERT_TRUE(engine->LoadSceneNow("Levels"));
    Frames(2);
    Obj("Canvas/SettingsButton").GetComponent<Button>()->Press();
    Frames(2);
    ASSERT_TRUE(Obj("Canvas/Settings").activeInHierarchy());
  }
  void Press(const std::string& path) {
    Button* b = Obj("Canvas/Settings/" + path).GetComponent<Button>();
    ASSERT_TRUE(b) << path;
    b->Press();
    Frames(1);
  }
  // Reads the object's own switch and not its parents', so a Mark in a closed panel can still
  // count as shown.
  bool Shown(const std::string& path) { return Obj("Canvas/Settings/" + path).activeSelf(); }
  // The map comes back as a copy: Tags()[key] with a missing key yields an empty string and leaves
  // the service's tags alone. Absence is therefore tested with count.
  std::map<std::string, std::string> Tags() { return Services::Of(*engine).push().Tags(); }
};

TEST_F(SettingsTest, TheLevelSelectOpensTheSettingsAndItsTabs) {
  OpenSettings();
  EXPECT_TRUE(Shown("Panel1"));
  Press("Tabs/Tab2");
  EXPECT_TRUE(Shown("Panel2"));
  EXPECT_FALSE(Shown("Panel1"));
  EXPECT_FALSE(Shown("Arrows/Arrow2")) << "the hint arrow goes once its tab is opened";
  EXPECT_TRUE(Shown("Panel2/MainLevel"));
  Press("Tabs/Tab3");
  EXPECT_TRUE(Shown("Panel3"));
  EXPECT_FALSE(Shown("Panel2"));
  Press("Tabs/Tab3");
  EXPECT_FALSE(Shown("Panel3")) << "a second press closes the open tab";
  Press("Close");
  EXPECT_FALSE(Obj("Canvas/Settings").activeSelf());
}

// Each switch: press it, and a record loaded from the file has the flag; the markers follow.
TEST_F(SettingsTest, EachSwitchSavesItsFlag) {
  struct Case {
    const char* tab;
    const char* button;
    // A pointer to member lets one loop read the same field from the live record and from the copy
    // that Saved returns.
    bool PlayerData::*flag;
    bool value;
    const char* marker;  // shown after the press
  };
  // Each pair sets its flag to true and then back to false, so the second press has a real change
  // to save. guider and notigagal are true for the off button, controlbtn for the two-button
  // layout.
  const std::vector<Case> cases = {
      {"Tabs/Tab1", "Panel1/TwoButtons", &PlayerData::controlbtn, true, "Panel1/TwoButtons/Mark"},
      {"Tabs/Tab1", "Panel1/Joystick", &PlayerData::controlbtn, false, "Panel1/Joystick/Mark"},
      {"Tabs/Tab2", "Panel2/GuideOff", &PlayerData::guider, true, "Panel2/GuideOff/Mark"},
      {"Tabs/Tab2", "Panel2/GuideOn", &PlayerData::guider, false, "Panel2/GuideOn/Mark"},
      {"Tabs/Tab3", "Panel3/Off", &PlayerData::notigagal, true, "Panel3/Off/Mark"},
      {"Tabs/Tab3", "Panel3/On", &PlayerData::notigagal, false, "Panel3/On/Mark"},
  };
  OpenSettings();
  for (auto& c : cases) {
    SCOPED_TRACE(c.button);
    // The first six characters name the panel, such as "Panel1". The tab is pressed only when that
    // panel is hidden, because pressing the tab of an open panel closes it: the Joystick case
    // finds Panel1 already open and skips the press.
    if (!Shown(std::string(c.button).substr(0, 6))) Press(c.tab);
    Press(c.button);
    EXPECT_EQ(record().*c.flag, c.value);
    // Saved loads the file and then puts the current values back, so this fails if the press
    // changed only memory.
    EXPECT_EQ(Saved().*c.flag, c.value);
    EXPECT_TRUE(Shown(c.marker));
  }
}

TEST_F(SettingsTest, TwoButtonMovementOutlivesASceneChangeAndShowsInTheMatch) {
  OpenSettings();
  Press("Panel1/TwoButtons");
  EnterLevel1();  // the match reloads the record
  EXPECT_TRUE(record().controlbtn);
  WriteControlsMode(engine->prefs(), ControlsMode::Shown);
  Frames(1);
  EXPECT_FALSE(Obj("HUD/Controls/Touch/Joystick").activeSelf());
  EXPECT_TRUE(Obj("HUD/Controls/Touch/TwoButtons").activeSelf());
}

TEST_F(SettingsTest, GuideOffTwiceSavesOnceAndGuideOnAlwaysSaves) {
  OpenSettings();
  Press("Tabs/Tab2");
  Press("Panel2/GuideOff");
  ASSERT_TRUE(std::filesystem::exists(saveFile()));
  // With the file gone, its return tells whether the next press saved. The flag alone could not
  // show that, since it is already true.
  std::filesystem::remove(saveFile());
  Press("Panel2/GuideOff");
  EXPECT_FALSE(std::filesystem::exists(saveFile()));
  Press("Panel2/GuideOn");
  std::filesystem::remove(saveFile());
  Press("Panel2/GuideOn");  // already on
  EXPECT_TRUE(std::filesystem::exists(saveFile()));
}

TEST_F(SettingsTest, NotificationsKeepThePushTag) {
  const std::string key = Services::Of(*engine).settings().push.testTagKey;
  OpenSettings();
  Press("Tabs/Tab3");
  Press("Panel3/Off");
  EXPECT_EQ(Tags().count(key), 0u);
  Press("Panel3/On");
  EXPECT_EQ(Tags()[key], "TestValue");
  Press("Panel3/Off");
  EXPECT_EQ(Tags().count(key), 0u);
  // Off while off tells the push service nothing: a tag set meanwhile stays.
  Services::Of(*engine).push().SendTag(key, "kept");
  Press("Panel3/Off");
  // The value differs from "TestValue", so both a removal and a fresh send would show here.
  EXPECT_EQ(Tags()[key], "kept");
}

TEST_F(SettingsTest, TheOnScreenControlsPreferenceIsStoredAndMarked) {
  OpenSettings();
  EXPECT_TRUE(Shown("Panel1/Visibility/Automatic/Mark"));
  // Automatic is marked at the start, so it comes last: that way each press changes the stored
  // mode.
  for (auto [button, value] :
       {std::pair{"Hidden", "hidden"}, {"Shown", "shown"}, {"Automatic", "automatic"}}) {
    SCOPED_TRACE(button);
    Press(std::string("Panel1/Visibility/") + button);
    EXPECT_EQ(engine->prefs().GetString(kControlsModeKey), value);
    for (const char* m : {"Automatic", "Shown", "Hidden"})
      EXPECT_EQ(Shown(std::string("Panel1/Visibility/") + m + "/Mark"), std::string(m) == button) << m;
  }
}

TEST_F(SettingsTest, TheDrawingChoiceIsStoredForTheNextStartAndMarked) {
  OpenSettings();
  EXPECT_TRUE(Shown("Panel1/Drawing/Gpu/Mark")) << "the graphics card unless chosen otherwise";
  EXPECT_FALSE(Shown("Panel1/Drawing/Software/Mark"));
  for (auto [button, value] : {std::pair{"Software", "software"}, {"Gpu", "gpu"}}) {
    SCOPED_TRACE(button);
    Press(std::string("Panel1/Drawing/") + button);
    EXPECT_EQ(engine->prefs().GetString(kRendererKey), value);
    for (const char* m : {"Gpu", "Software"})
      EXPECT_EQ(Shown(std::string("Panel1/Drawing/") + m + "/Mark"), std::string(m) == button) << m;
  }
}

TEST_F(SettingsTest, AutomaticShowsTheTouchControlsOnlyAfterATouch) {
  EnterLevel1();
  auto touchShown = [&] { return Obj("HUD/Controls/Touch").activeSelf(); };
  auto pageKeys = [&] { return Obj("HUD/Controls/SkillBar/PageButton/Keys").activeSelf(); };
  InputLayer& layer = InputLayer::Of(*engine);
  struct Step {
    const char* what;
    ControlsMode mode;
    InputDevice device;
    bool shown;
  };
  // The steps share one scene and run in order. Under Automatic only a touch as the last device
  // shows the controls; the last two rows pair a fixed mode with the device that would give the
  // opposite result under Automatic.
  const std::vector<Step> steps = {
      {"a desktop before any input", ControlsMode::Automatic, InputDevice::None, false},
      {"a touch", ControlsMode::Automatic, InputDevice::Touch, true},
      {"then the keyboard", ControlsMode::Automatic, InputDevice::Keyboard, false},
      {"a touch again", ControlsMode::Automatic, InputDevice::Touch, true},
      {"then a gamepad", ControlsMode::Automatic, InputDevice::Gamepad, false},
      {"always shown", ControlsMode::Shown, InputDevice::Keyboard, true},
      {"always hidden", ControlsMode::Hidden, InputDevice::Touch, false},
  };
  for (auto& s : steps) {
    SCOPED_TRACE(s.what);
    WriteControlsMode(engine->prefs(), s.mode);
    // The last device is set by hand in place of real input, so each row tests one pairing of mode
    // and device.
    layer.lastDevice = s.device;
    Frames(1);
    EXPECT_EQ(touchShown(), s.shown);
    EXPECT_EQ(pageKeys(), !s.shown);
    EXPECT_TRUE(Obj("HUD/Controls/SkillBar").activeSelf()) << "the skill bar stays";
  }
}

}  // namespace
}  // namespace bv::test
