// The named input layer: desktop keys, on-screen controls and what game code reads from Input.
#include "../ui/ui_fixture.h"
#include "platform/input/bindings.h"
#include "platform/input/focus_keys.h"
#include "platform/input/pointers.h"
#include "platform/input/virtual_controls.h"

namespace bv::test {
namespace {

using nlohmann::json;

// Reads the named buttons during Update, as game code does.
class EdgeProbe : public Behaviour {
  BV_BEHAVIOUR(EdgeProbe)
 public:
  std::map<std::string, std::string> seen;  // name -> "down", "held", "up" or ""
  std::map<std::string, int> downs;         // went-down frames so far
  void Update() override {
    const Input& in = engine().input();
    for (const char* n : {"Jump", "F1", "F21", "F30", "PageNext"}) {
      // Down and up are tested before held, because a button that has just gone down may count as
      // held too. Each frame therefore gives one word, with the edge winning over the state.
      seen[n] = in.GetButtonDown(n) ? "down" : in.GetButtonUp(n) ? "up" : in.GetButton(n) ? "held" : "";
      downs[n] += in.GetButtonDown(n) ? 1 : 0;
    }
  }
};

class InputLayerTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // Must come before the scene is built, which creates the probe by its type name.
    engine->registry().Register<EdgeProbe>();
    Scene({{{"name", "Probe"}, {"components", {{{"type", "EdgeProbe"}}}}},
           CanvasObject(
               {UiObject(
                    "Stick", {0, 0}, {150, 150}, {200, 200},
                    {{{"type", "Image"}}, {{"type", "VirtualJoystick"}, {"radius", 100}, {"deadZone", 0.1}}}),
                UiObject("Jump", {1, 0}, {-100, 100}, {100, 100},
                         {{{"type", "Image"}}, {{"type", "VirtualButton"}, {"buttonName", "Jump"}}})})});
  }
  // Changes one key and runs a frame, so that the probe has seen the result when the call returns.
  void Key(const std::string& k, bool down) {
    engine->input().SetKey(k, down);
    Frames();
  }
  void Finger(int64_t id, Vec2 p, bool down) {
    Touches::Of(*engine).Set(*engine, id, p, down);
    Frames();
  }
  Input& in() { return engine->input(); }
  std::string Seen(const std::string& n) { return Get<EdgeProbe>("Probe")->seen[n]; }
  int Downs(const std::string& n) { return Get<EdgeProbe>("Probe")->downs[n]; }
  // The button is anchored to the right edge of a canvas 1136 wide, which puts its centre at 1036,
  // 100.
  const Vec2 jump{1136 - 100, 100};
};

TEST_F(InputLayerTest, KeysDriveNamedButtonsWithFrameEdges) {
  Key("W", true);
  EXPECT_EQ(Seen("Jump"), "down");
  Frames();
  EXPECT_NE(Seen("Jump"), "down");
  EXPECT_EQ(Seen("Jump"), "held");
  Key("Up", true);  // a second key on the same name: no new edge
  EXPECT_NE(Seen("Jump"), "down");
  Key("W", false);
  // Up still holds the name down, so letting go of W gives no up edge. That edge comes with the
  // last key released.
  EXPECT_EQ(Seen("Jump"), "held");
  Key("Up", false);
  EXPECT_EQ(Seen("Jump"), "up");
  EXPECT_NE(Seen("Jump"), "held");
  Frames();
  EXPECT_NE(Seen("Jump"), "up");
}

TEST_F(InputLayerTest, HorizontalAxisFromKeysCancelsAndClamps) {
  Key("A", true);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), -1);
  Key("D", true);
  // Opposite keys add up to zero: -1 from A and +1 from D.
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0);
  Key("A", false);
  Key("Right", true);
  // D and Right are both down here; their sum of 2 is cut to 1.
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 1);
  Key("D", false);
  Key("Right", false);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0);
}

TEST_F(InputLayerTest, DigitKeysFireTheSkillsOfTheShownPage) {
  // Each page covers ten skills, so page 3 starts at 21: key 1 fires F21, and key 0, as the tenth,
  // fires F30.
  InputLayer::SetSkillPage(3);
  Key("1", true);
  EXPECT_EQ(Seen("F21"), "down");
  EXPECT_NE(Seen("F1"), "held");
  Key("1", false);
  Key("0", true);
  EXPECT_EQ(Seen("F30"), "down");
}

TEST_F(InputLayerTest, NamesSetDirectlyAreNotOverwritten) {
  in().SetButton("Jump", true);
  in().SetAxis("Horizontal", 0.5f);
  // No key or control is touched, so the input layer must leave these names alone instead of
  // resetting them to idle in each frame.
  Frames(3);
  EXPECT_EQ(Seen("Jump"), "held");
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0.5f);
}

TEST_F(InputLayerTest, OnScreenButtonHeldWhileAnyFingerIsOnIt) {
  Finger(1, jump, true);
  EXPECT_EQ(Seen("Jump"), "down");
  Finger(2, jump + Vec2{10, 0}, true);
  EXPECT_NE(Seen("Jump"), "down");
  // The second finger is still on the button, so lifting the first must not release it.
  Finger(1, jump, false);
  EXPECT_EQ(Seen("Jump"), "held");
  Finger(2, jump, false);
  EXPECT_EQ(Seen("Jump"), "up");
  Down(jump);  // the mouse works the same way
  EXPECT_EQ(Seen("Jump"), "down");
  Up({10, 600});  // let go elsewhere: still released
  EXPECT_NE(Seen("Jump"), "held");
}

TEST_F(InputLayerTest, JoystickGivesAxisWithDeadZoneWhileAnotherFingerPresses) {
  // The stick's centre is at 150, 150 and its radius is 100, so this offset is exactly the full
  // deflection.
  Finger(1, {150 + 100, 150}, true);  // full right
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 1);
  Finger(2, jump, true);
  EXPECT_EQ(Seen("Jump"), "down");
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 1);
  // An offset of 5 is 0.05 of the radius, below the dead zone of 0.1.
  Finger(1, {150 - 5, 150}, true);  // inside the dead zone
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0);
  // The range outside the dead zone is stretched to run from 0 to 1: an offset of 55 is 0.55, and
  // (0.55 - 0.1) / 0.9 gives 0.5.
  Finger(1, {150 - 55, 150}, true);
  EXPECT_NEAR(in().GetAxis("Horizontal"), -0.5f, 1e-4);
  Finger(1, {150 - 400, 150}, true);  // far past the rim
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), -1);
  Finger(1, {150 - 400, 150}, false);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0);
}

TEST_F(InputLayerTest, HidingAControlReleasesIt) {
  Finger(1, jump, true);
  // The finger stays down and sends no release, so the control itself has to let go of the name
  // when it is hidden.
  engine->Find("Canvas/Jump")->SetActive(false);
  Frames();
  EXPECT_NE(Seen("Jump"), "held");
}

// Presses faster than a frame: each registers once, in frames of its own.
TEST_F(InputLayerTest, EveryPressBetweenFramesRegistersOnce) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, bool>> events;  // all between two frames
    const char* name;
    int downs;
  };
  // Presses are counted per name, not per key. Space goes down while W still holds Jump, so those
  // two keys make one press, whereas a tap followed by a hold makes two.
  const std::vector<Case> cases = {
      {"a tap inside one frame", {{"1", true}, {"1", false}}, "F1", 1},
      {"two taps inside one frame", {{"1", true}, {"1", false}, {"1", true}, {"1", false}}, "F1", 2},
      {"three taps inside one frame",
       {{"W", true}, {"W", false}, {"W", true}, {"W", false}, {"W", true}, {"W", false}},
       "Jump",
       3},
      {"a tap and a hold", {{"1", true}, {"1", false}, {"1", true}}, "F1", 2},
      {"two keys of one name", {{"W", true}, {"Space", true}, {"W", false}, {"Space", false}}, "Jump", 1},
      {"a page key tapped", {{"E", true}, {"E", false}}, "PageNext", 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frames(3);
    // The probe's counts run on through the cases, so each case looks at the difference.
    int before = Downs(c.name);
    for (auto& [key, down] : c.events) in().SetKey(key, down);
    // Queued presses are handed out over several frames; eight leave room for the longest case,
    // three taps.
    Frames(8);
    EXPECT_EQ(Downs(c.name) - before, c.downs);
    // The tap and hold leaves its key down, which would otherwise leak into the next case.
    for (auto& [key, _] : c.events) in().SetKey(key, false);
    Frames(2);
    EXPECT_EQ(Seen(c.name), "");
  }
}

TEST_F(InputLayerTest, TwoPressesAFrameApartBothRegister) {
  in().SetKey("1", true);
  in().SetKey("1", false);
  Frames();
  EXPECT_EQ(Seen("F1"), "down");
  // The first tap's release is still due when the second tap arrives. The press must show in the
  // very next frame, so the name goes down in two frames running and counts twice.
  in().SetKey("1", true);
  in().SetKey("1", false);
  Frames();
  EXPECT_EQ(Seen("F1"), "down");
  Frames(2);
  EXPECT_EQ(Downs("F1"), 2);
}

TEST_F(InputLayerTest, AnOnScreenTapShorterThanAFrameStillPresses) {
  Touches::Of(*engine).Set(*engine, 7, jump, true);
  // Pressed and lifted with no frame in between; the press must still be seen once and must not
  // stick afterwards.
  Touches::Of(*engine).Set(*engine, 7, jump, false);
  Frames(3);
  EXPECT_EQ(Downs("Jump"), 1);
  EXPECT_EQ(Seen("Jump"), "");
}

TEST_F(InputLayerTest, TwoClicksInsideOneFrameArriveInTwoFramesAtTheirPlaces) {
  in().SetPointer({10, 20}, true);
  in().SetPointer({10, 20}, false);
  in().SetPointer({300, 40}, true);
  in().SetPointer({300, 40}, false);
  // Read as the coming frame sees it, before it runs.
  std::vector<Vec2> downs;
  // Each press has to keep its own position. If only the latest pointer position were stored, the
  // first press would be read at 300 instead of 10.
  for (int i = 0; i < 4; ++i) {
    if (in().GetPointerDown()) downs.push_back(in().pointerPosition());
    Frames();
  }
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_FLOAT_EQ(downs[0].x, 10);
  EXPECT_FLOAT_EQ(downs[1].x, 300);
}

// The window system's releases at a loss of focus leave the keys held; the keyboard settles
// them when the focus comes back.
TEST(FocusKeysTest, KeysHeldAcrossAFocusChange) {
  std::vector<std::string> applied;
  // Writes down each change passed on to the game, "+" for a press and "-" for a release, so order
  // can be checked as well as content.
  FocusKeys keys([&](const std::string& k, bool down) { applied.push_back((down ? "+" : "-") + k); });
  keys.KeyDown("D");
  keys.KeyDown("W");
  keys.EndBatch();
  // Losing the focus: the window system releases both, then tells of the focus.
  keys.KeyUp("D");
  keys.KeyUp("W");
  // The loss arrives after the releases but in the same batch. Releases therefore have to wait for
  // the end of the batch, where the loss turns them into keys kept held.
  keys.FocusLost();
  keys.EndBatch();
  EXPECT_EQ(applied, (std::vector<std::string>{"+D", "+W"}));
  EXPECT_EQ(keys.keptHeld(), (std::set<std::string>{"D", "W"}));
  // Back: D is still down on the keyboard, W was let go meanwhile.
  keys.FocusGained([](const std::string& k) { return k == "D"; });
  EXPECT_EQ(applied, (std::vector<std::string>{"+D", "+W", "-W"}));
  EXPECT_EQ(keys.keptHeld(), (std::set<std::string>{"D"}));
  keys.KeyUp("D");
  keys.EndBatch();
  EXPECT_EQ(applied.back(), "-D");
}

TEST(FocusKeysTest, AReleaseInABatchKeepsItsPlaceBeforeTheNextPress) {
  std::vector<std::string> applied;
  FocusKeys keys([&](const std::string& k, bool down) { applied.push_back((down ? "+" : "-") + k); });
  keys.KeyDown("1");
  keys.KeyUp("1");
  // The waiting release must go out before this press; held back to the end of the batch, it would
  // merge the two taps into one.
  keys.KeyDown("1");
  keys.KeyUp("1");
  keys.EndBatch();
  EXPECT_EQ(applied, (std::vector<std::string>{"+1", "-1", "+1", "-1"}));
}

}  // namespace
}  // namespace bv::test
