// The named input layer: desktop keys, on-screen controls and what game code reads from Input.
#include "../ui/ui_fixture.h"
#include "platform/input/bindings.h"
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
  void Update() override {
    const Input& in = engine().input();
    for (const char* n : {"Jump", "F1", "F21", "F30"})
      seen[n] = in.GetButtonDown(n) ? "down" : in.GetButtonUp(n) ? "up" : in.GetButton(n) ? "held" : "";
  }
};

class InputLayerTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    engine->registry().Register<EdgeProbe>();
    Scene({{{"name", "Probe"}, {"components", {{{"type", "EdgeProbe"}}}}},
           CanvasObject(
               {UiObject(
                    "Stick", {0, 0}, {150, 150}, {200, 200},
                    {{{"type", "Image"}}, {{"type", "VirtualJoystick"}, {"radius", 100}, {"deadZone", 0.1}}}),
                UiObject("Jump", {1, 0}, {-100, 100}, {100, 100},
                         {{{"type", "Image"}}, {{"type", "VirtualButton"}, {"buttonName", "Jump"}}})})});
  }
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
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0);
  Key("A", false);
  Key("Right", true);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 1);
  Key("D", false);
  Key("Right", false);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0);
}

TEST_F(InputLayerTest, DigitKeysFireTheSkillsOfTheShownPage) {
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
  Frames(3);
  EXPECT_EQ(Seen("Jump"), "held");
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0.5f);
}

TEST_F(InputLayerTest, OnScreenButtonHeldWhileAnyFingerIsOnIt) {
  Finger(1, jump, true);
  EXPECT_EQ(Seen("Jump"), "down");
  Finger(2, jump + Vec2{10, 0}, true);
  EXPECT_NE(Seen("Jump"), "down");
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
  Finger(1, {150 + 100, 150}, true);  // full right
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 1);
  Finger(2, jump, true);
  EXPECT_EQ(Seen("Jump"), "down");
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 1);
  Finger(1, {150 - 5, 150}, true);  // inside the dead zone
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0);
  Finger(1, {150 - 55, 150}, true);
  EXPECT_NEAR(in().GetAxis("Horizontal"), -0.5f, 1e-4);
  Finger(1, {150 - 400, 150}, true);  // far past the rim
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), -1);
  Finger(1, {150 - 400, 150}, false);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0);
}

TEST_F(InputLayerTest, HidingAControlReleasesIt) {
  Finger(1, jump, true);
  engine->Find("Canvas/Jump")->SetActive(false);
  Frames();
  EXPECT_NE(Seen("Jump"), "held");
}

}  // namespace
}  // namespace bv::test
