// The house advertisement over the UI: the full-screen overlay takes all input until it is closed,
// a banner takes only the presses that land on it.
#include "../ui/ui_fixture.h"
#include "platform/input/bindings.h"
#include "platform/input/pointers.h"
#include "platform/services/services.h"
#include "platform/ui/ui_system.h"

namespace bv::test {
namespace {

using nlohmann::json;

// What game code saw of the input, frame by frame.
class InputProbe : public Behaviour {
  BV_BEHAVIOUR(InputProbe)
 public:
  std::vector<std::string> seen;
  void Update() override {
    const Input& in = engine().input();
    if (in.GetButtonDown("Jump")) seen.push_back("Jump down");
    if (in.GetButtonUp("Jump")) seen.push_back("Jump up");
    if (in.GetKeyDown("Escape")) seen.push_back("Escape down");
    if (in.GetPointerDown()) seen.push_back("pointer down");
    if (in.GetPointerUp()) seen.push_back("pointer up");
  }
};

json ButtonAt(const std::string& name, Vec2 anchor, Vec2 pos, const std::string& method) {
  json call = {{"target", {{"ref", "Target"}}}, {"method", method}};
  return UiObject(name, anchor, pos, {160, 50},
                  {{{"type", "Image"}}, {{"type", "Button"}, {"onClick", json::array({call})}}});
}

class AdInputTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    engine->registry().Register<InputProbe>();
    Scene({{{"name", "Target"}, {"components", {{{"type", "Recorder"}}, {{"type", "InputProbe"}}}}},
           CanvasObject(
               {ButtonAt("Respawn", {0.5f, 0.5f}, {0, 0}, "Hit"),
                // Top centre, where a banner goes, and top left beside a 320-wide banner.
                ButtonAt("UnderBanner", {0.5f, 1}, {0, -25}, "Other"),
                ButtonAt("BesideBanner", {0, 1}, {90, -25}, "Hit"),
                UiObject("Jump", {1, 0}, {-100, 100}, {100, 100},
                         {{{"type", "Image"}}, {{"type", "VirtualButton"}, {"buttonName", "Jump"}}})})});
    Frames();
  }
  Services& services() { return Services::Of(*engine); }
  void ShowInterstitial() {
    ad = services().ads().CreateInterstitial("unit");
    ad->LoadAd({});
    Frames();
    ad->Show();
    Frames();
    ASSERT_TRUE(services().houseAds()->Overlay().visible);
  }
  bool OverlayUp() { return services().houseAds()->Overlay().visible; }
  Vec2 CloseButton() {
    OverlayLayout l = LayoutOverlay(1136, 640);
    return {l.closeX + l.closeW / 2, 640 - (l.closeY + l.closeH / 2)};
  }
  void Finger(int64_t id, Vec2 p, bool down) {
    Touches::Of(*engine).Set(*engine, id, p, down);
    Frames();
  }
  void Key(const std::string& k, bool down) {
    engine->input().SetKey(k, down);
    Frames();
  }
  std::vector<std::string>& calls() { return Get<Recorder>("Target")->calls; }
  std::vector<std::string>& seen() { return Get<InputProbe>("Target")->seen; }

  std::shared_ptr<InterstitialAd> ad;
  const Vec2 respawn{568, 320}, underBanner{568, 640 - 25}, besideBanner{90, 640 - 25}, jump{1036, 100};
};

TEST_F(AdInputTest, ButtonUnderTheOverlayIsDeadAndItsPressesDoNotFireAfterClosing) {
  ShowInterstitial();
  Tap(respawn);
  Finger(1, respawn, true);  // held on the button through the close
  Tap(CloseButton());        // within the close delay
  EXPECT_TRUE(OverlayUp());

  Frames(150);
  Down(respawn);
  Up(CloseButton());  // slid onto the close button: not a press of it
  EXPECT_TRUE(OverlayUp());
  Tap(CloseButton());
  EXPECT_FALSE(OverlayUp());
  Finger(1, respawn, false);
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(seen().empty()) << seen().front();

  Tap(respawn);
  EXPECT_EQ(calls(), std::vector<std::string>{"Hit"});
  EXPECT_EQ(seen(), (std::vector<std::string>{"pointer down", "pointer up"}));
}

TEST_F(AdInputTest, KeysAndFighterControlsGoQuietUntilTheOverlayCloses) {
  Finger(2, jump, true);
  Key("D", true);
  ASSERT_EQ(seen(), std::vector<std::string>{"Jump down"});
  seen().clear();
  ShowInterstitial();
  EXPECT_FALSE(engine->input().GetButton("Jump"));
  EXPECT_EQ(InputLayer::Of(*engine).virtualHeld["Jump"], 0) << "the on-screen button lets go";
  EXPECT_EQ(engine->input().GetAxis("Horizontal"), 0);
  Key("W", true);
  Finger(2, jump, false);
  Finger(2, jump, true);  // a new press of the on-screen button goes to the overlay
  EXPECT_EQ(InputLayer::Of(*engine).virtualHeld["Jump"], 0);

  Frames(150);
  Key("Escape", true);
  Key("Escape", false);
  EXPECT_FALSE(OverlayUp());
  Frames();
  // W, D and the finger are still down, but they were pressed for the overlay.
  EXPECT_TRUE(seen().empty()) << seen().front();
  EXPECT_FALSE(engine->input().GetButton("Jump"));
  EXPECT_EQ(engine->input().GetAxis("Horizontal"), 0);
  Key("W", false);
  Key("D", false);
  Finger(2, jump, false);
  EXPECT_TRUE(seen().empty()) << seen().front();

  Key("W", true);
  Key("D", true);
  EXPECT_EQ(seen(), std::vector<std::string>{"Jump down"});
  EXPECT_EQ(engine->input().GetAxis("Horizontal"), 1);
}

TEST_F(AdInputTest, BannerTakesTheTapsOnItAndNothingMore) {
  auto banner = services().ads().CreateBanner("banner", AdSize::Banner, AdPosition::Top);
  banner->LoadAd({});
  Frames();
  ASSERT_EQ(services().houseAds()->Banners().size(), 1u);
  Tap(underBanner);
  Finger(3, underBanner, true);
  Finger(3, underBanner, false);
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(seen().empty()) << "game code does not see the tap either";
  EXPECT_TRUE(IsPointerOverUI());

  Tap(besideBanner);
  EXPECT_EQ(calls(), std::vector<std::string>{"Hit"});
  banner->Hide();
  Tap(underBanner);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Hit", "Other"}));
}

}  // namespace
}  // namespace bv::test
