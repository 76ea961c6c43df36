/*
 * Steps interstitials and banners through load, show, close and destroy, and checks both the
 * visible state and the events that reach the caller. Most tests talk to a RecordingAds, whose
 * call log can be counted; the last ones go through the engine's own services and the drawn frame.
 * Load results and events are delivered by engine frames, so the tests run a frame between an
 * action and the check of its event. Frames default to 0.1 s, which makes 20 of them the
 * two-second close delay.
 */
#include "platform/render/render_system.h"
#include "platform/services/house_ads.h"
#include "platform/services/services.h"
#include "platform/ui/presentation.h"
#include "services_fixture.h"

namespace bv::test {
namespace {

class AdsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ads = std::make_unique<RecordingAds>(*engine);
  }
  // An interstitial whose events count into `seen`.
  std::shared_ptr<InterstitialAd> Interstitial(const std::string& unit = "unit-1") {
    auto ad = ads->CreateInterstitial(unit);
    // The handlers append to one fixture string, so a comparison with it checks order and repeats
    // as well as presence. They capture the fixture, so several ads made here write to the same
    // string.
    ad->events.onLoaded = [this] { seen += "loaded;"; };
    ad->events.onFailedToLoad = [this](const std::string& why) { seen += "failed:" + why + ";"; };
    ad->events.onOpened = [this] { seen += "opened;"; };
    ad->events.onClosed = [this] { seen += "closed;"; };
    return ad;
  }
  AdRequest Request() { return AdRequest{}.AddTestDevice(kAdSimulator).AddTestDevice("ABCDEF"); }

  std::unique_ptr<RecordingAds> ads;
  std::string seen;
};

TEST_F(AdsTest, InterstitialLifecycleWithCloseAfterTwoSeconds) {
  auto ad = Interstitial();
  ad->LoadAd(Request());
  EXPECT_FALSE(ad->IsLoaded());  // loads land between frames
  EXPECT_EQ(seen, "");
  Frames(1);
  EXPECT_TRUE(ad->IsLoaded());
  EXPECT_EQ(seen, "loaded;");

  ad->Show();
  AdOverlayView v = ads->Overlay();
  EXPECT_TRUE(v.visible);
  EXPECT_FALSE(v.closable);
  EXPECT_FLOAT_EQ(v.timeLeft, 2);
  EXPECT_EQ(v.adUnitId, "unit-1");
  EXPECT_FALSE(ad->IsLoaded());  // used up

  Frames(19);  // 1.9 s
  v = ads->Overlay();
  EXPECT_FALSE(v.closable);
  // 2 s less 19 frames of 0.1 s leaves 0.1 s; the tolerance absorbs the rounding of the summed
  // frame times.
  EXPECT_NEAR(v.timeLeft, 0.1f, 1e-3);
  EXPECT_FALSE(ads->CloseOverlay());
  EXPECT_TRUE(ads->Overlay().visible);

  Frames(1);  // 2.0 s
  EXPECT_TRUE(ads->Overlay().closable);
  EXPECT_TRUE(ads->CloseOverlay());
  EXPECT_FALSE(ads->Overlay().visible);
  // A second close finds no overlay and reports false.
  EXPECT_FALSE(ads->CloseOverlay());
  Frames(1);
  EXPECT_EQ(seen, "loaded;opened;closed;");
}

TEST_F(AdsTest, ShowBeforeLoadShowsNothingAndRequestsNameTestDevices) {
  auto ad = Interstitial();
  ad->LoadAd(Request());
  ad->Show();  // the death screen shows without checking
  EXPECT_FALSE(ads->Overlay().visible);
  Frames(1);
  EXPECT_EQ(seen, "loaded;");
  ASSERT_EQ(ads->Count("load"), 1u);
  for (auto& c : ads->calls()) {
    if (c.what == "load") {
      EXPECT_EQ(c.testDevices, (std::vector<std::string>{"SIMULATOR", "ABCDEF"}));
    }
  }
  // The show that displayed nothing is still in the log: the count is of calls made, not of
  // overlays that appeared.
  EXPECT_EQ(ads->Count("show"), 1u);
}

TEST_F(AdsTest, FailedAndHeldBackLoads) {
  // With automatic loading off, a request stays pending through any number of frames until
  // FinishLoads settles it: with a reason it fails, without one it succeeds. The outcome still
  // needs a frame to reach the ad and its handlers.
  ads->SetAutoLoad(false);
  auto a = Interstitial("a");
  auto b = Interstitial("b");
  a->LoadAd(Request());
  Frames(2);
  EXPECT_FALSE(a->IsLoaded());
  ads->FinishLoads("no fill");
  Frames(1);
  EXPECT_EQ(seen, "failed:no fill;");
  EXPECT_FALSE(a->IsLoaded());
  b->LoadAd(Request());
  ads->FinishLoads();
  Frames(1);
  EXPECT_TRUE(b->IsLoaded());
}

TEST_F(AdsTest, DestroyedAdsGoQuietAndLeaveTheScreen) {
  auto ad = Interstitial();
  ad->LoadAd(Request());
  Frames(1);
  ad->Show();
  // Destroy takes the overlay down at once and also cancels the event still waiting for the next
  // frame, so `seen` stays at "loaded;".
  ad->Destroy();  // before its "opened" is delivered
  EXPECT_FALSE(ads->Overlay().visible);
  Frames(1);
  EXPECT_EQ(seen, "loaded;");
  // A destroyed ad stays unusable: a new request neither loads it nor raises an event.
  ad->LoadAd(Request());
  Frames(1);
  EXPECT_FALSE(ad->IsLoaded());
  EXPECT_EQ(ads->Count("destroy"), 1u);
}

TEST_F(AdsTest, ReplacedInterstitialStaysUpUntilClosed) {
  auto ad = Interstitial("first");
  ad->LoadAd(Request());
  Frames(1);
  ad->Show();
  // This drops the test's pointer to the ad on screen, so the overlay must not depend on the
  // caller keeping the ad alive.
  ad = Interstitial("second");  // the death screen's next request, without destroying
  ad->LoadAd(Request());
  ad->Show();  // a second death while the first is up: not loaded yet anyway
  Frames(1);
  EXPECT_EQ(ads->Overlay().adUnitId, "first");
  ad->Show();  // loaded now, but one overlay at a time
  EXPECT_EQ(ads->Overlay().adUnitId, "first");
  // The refused show did not use up the load, which is why the same ad can be shown after the
  // first one closes.
  EXPECT_TRUE(ad->IsLoaded());
  Frames(20);
  EXPECT_TRUE(ads->CloseOverlay());
  ad->Show();
  EXPECT_EQ(ads->Overlay().adUnitId, "second");
}

TEST_F(AdsTest, BannerShowsOnceLoadedAndHides) {
  auto b = ads->CreateBanner("banner", AdSize::SmartBanner, AdPosition::Top);
  b->LoadAd(Request());
  // A banner needs no Show call: it appears by itself when its load lands. Hide and Show then
  // toggle it without another load.
  EXPECT_TRUE(ads->Banners().empty());
  Frames(1);
  ASSERT_EQ(ads->Banners().size(), 1u);
  EXPECT_EQ(ads->Banners()[0].size, AdSize::SmartBanner);
  b->Hide();
  EXPECT_TRUE(ads->Banners().empty());
  b->Show();
  EXPECT_EQ(ads->Banners().size(), 1u);
  b->Destroy();
  EXPECT_TRUE(ads->Banners().empty());
  b.reset();
  EXPECT_TRUE(ads->Banners().empty());
}

TEST(AdLayout, BannerStripsSitAtTheirPosition) {
  StripRect top = LayoutBanner(AdSize::SmartBanner, AdPosition::Top, 1136, 640);
  EXPECT_FLOAT_EQ(top.x, 0);
  EXPECT_FLOAT_EQ(top.y, 0);
  EXPECT_FLOAT_EQ(top.w, 1136);
  StripRect br = LayoutBanner(AdSize::Banner, AdPosition::BottomRight, 1136, 640);
  // Layout coordinates start at the top left with y growing downwards, so the far edges of a
  // bottom-right strip meet 1136 and 640.
  EXPECT_FLOAT_EQ(br.x + br.w, 1136);
  EXPECT_FLOAT_EQ(br.y + br.h, 640);
  StripRect wide = LayoutBanner(AdSize::LeaderBoard, AdPosition::Center, 400, 300);
  EXPECT_FLOAT_EQ(wide.w, 400);  // never wider than the screen
}

// Through the engine's services: the house provider by default, Escape closes once allowed.
TEST_F(ServicesTest, EscapeClosesTheHouseOverlayOnceAllowed) {
  Services& s = Services::Of(*engine);
  auto ad = s.ads().CreateInterstitial(s.settings().ads.interstitialUnitId);
  ad->LoadAd(s.settings().MakeAdRequest());
  Frames(1);
  ad->Show();
  ASSERT_NE(s.houseAds(), nullptr);
  engine->input().SetKey("Escape", true);
  Frames(1);
  engine->input().SetKey("Escape", false);
  // Only two frames, 0.2 s, have passed since the show, so this Escape press must be ignored.
  // Releasing the key makes the later SetKey a new press.
  Frames(1);
  EXPECT_TRUE(s.houseAds()->Overlay().visible);
  Frames(20);
  engine->input().SetKey("Escape", true);
  Frames(1);
  engine->input().SetKey("Escape", false);
  Frames(1);
  EXPECT_FALSE(s.houseAds()->Overlay().visible);
}

}  // namespace
}  // namespace bv::test

namespace bv::test {
namespace {

TEST_F(ServicesTest, OverlayIsDrawnOverTheFrame) {
  InstallPresentation(*engine);
  Services& s = Services::Of(*engine);
  auto ad = s.ads().CreateInterstitial("unit");
  ad->LoadAd(s.settings().MakeAdRequest());
  Frames(1);
  RenderSystem& rs = *RenderSystem::Of(*engine);
  const Canvas& before = rs.DrawFrame();
  OverlayLayout l = LayoutOverlay(static_cast<float>(before.width()), static_cast<float>(before.height()));
  // Samples a point 4 pixels in from the button's left and lower edges, within its fill and away
  // from its middle.
  int bx = static_cast<int>(l.closeX + 4), by = static_cast<int>(l.closeY + l.closeH - 4);
  // The colour is copied out now, so a later DrawFrame cannot change it through the canvas
  // reference.
  Color plain = before.Pixel(bx, by);
  ad->Show();
  Color waiting = rs.DrawFrame().Pixel(bx, by);
  EXPECT_NEAR(waiting.r, 0.35f, 0.02f);  // the close button, greyed while it cannot be pressed
  EXPECT_NEAR(waiting.b, 0.40f, 0.02f);
  EXPECT_FALSE(plain == waiting);
  Frames(20);
  Color ready = rs.DrawFrame().Pixel(bx, by);
  // Once the delay is over the same pixel turns from grey to red, showing that the button can be
  // pressed.
  EXPECT_GT(ready.r, 0.8f);
  EXPECT_LT(ready.g, 0.3f);
}

}  // namespace
}  // namespace bv::test
