/*
 * Puts recording services in place of the engine's share sheet, link opener, toaster, push and
 * ads, then drives the frontend components and checks what reached the recorders. Each fixture
 * hands its recorders over to Services and keeps raw pointers to them, so a pointer is good only
 * while its recorder stays installed. Calls go through engine->CallMethod by name or straight to
 * the component, with frames run in between where work is spread over time. The desktop notifier
 * test needs no engine: it starts a real script and reads back the arguments the script received.
 */
#include <fstream>
#include <thread>

#include "frontend/ad_hosts.h"
#include "frontend/ad_sdk_connector.h"
#include "frontend/game_controller_example.h"
#include "frontend/openweb.h"
#include "frontend/sharean.h"
#include "frontend/show_ban_top.h"
#include "frontend_fixture.h"
#include "platform/services/notify.h"
#include "platform/services/services.h"
#include "progress/game_control.h"

namespace bv::test {
namespace {

class ServiceButtonsTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    auto s = std::make_unique<RecordingShare>();
    auto u = std::make_unique<RecordingUrlOpener>();
    auto t = std::make_unique<RecordingToaster>();
    // Taken before the moves below, because a moved-from unique_ptr is null and the tests still
    // need to read the recorders.
    share = s.get();
    urls = u.get();
    toasts = t.get();
    Services& services = Services::Of(*engine);
    services.SetShare(std::move(s));
    services.SetUrlOpener(std::move(u));
    services.SetToaster(std::move(t));
    // A copy, so the expected links stay as they were even when a test installs changed settings.
    settings = services.settings();
  }
  RecordingShare* share = nullptr;
  RecordingUrlOpener* urls = nullptr;
  RecordingToaster* toasts = nullptr;
  ServiceSettings settings;
};

TEST_F(ServiceButtonsTest, ShareSendsTheGamesTextEndingInTheStoreLink) {
  auto& sharean = engine->CreateObject("Share").AddComponent<Sharean>();
  ASSERT_TRUE(engine->CallMethod(sharean, "shareText"));
  ASSERT_EQ(share->shared.size(), 1u);
  EXPECT_EQ(share->shared[0].subject, "Brawlvane");
  EXPECT_EQ(share->shared[0].body,
            "The winner is The last stickman standing ! is that you ? Let's Fight Together ! " +
                settings.links.store);
  // With an empty store link the comparison above would also pass for a text with no link at the
  // end.
  EXPECT_FALSE(settings.links.store.empty());
}

TEST_F(ServiceButtonsTest, DonationAndSocialButtonsOpenTheirLinks) {
  GameObject& go = engine->CreateObject("Links");
  auto& sharean = go.AddComponent<Sharean>();
  auto& web = go.AddComponent<openweb>();
  // The presses follow the order of the expected list, since the recorder's whole vector is
  // compared, with the donation link last.
  for (const char* m : {"openfb", "openig", "openyt", "openleaderboard"})
    ASSERT_TRUE(engine->CallMethod(web, m));
  ASSERT_TRUE(engine->CallMethod(sharean, "donateyuk"));
  EXPECT_EQ(urls->opened, (std::vector<std::string>{settings.links.facebook, settings.links.instagram,
                                                    settings.links.youtube, settings.links.leaderboardPage,
                                                    settings.links.donate}));

  ServiceSettings bad = settings;  // a link that is not a web address is refused, not run
  bad.links.youtube = "file:///etc/passwd";
  Services::Of(*engine).SetSettings(bad);
  // The component existed before the settings changed, so the refusal also shows that the link is
  // looked up at the press. The count staying at the five earlier links shows that nothing was
  // opened.
  web.openyt();
  EXPECT_EQ(urls->opened.size(), 5u);
  EXPECT_TRUE(engine->log().Contains("open url: refused"));
}

TEST_F(ServiceButtonsTest, DesktopShareCopiesAndToasts) {
  Services& services = Services::Of(*engine);
  services.SetShare(nullptr);  // back to the desktop sheet
  std::string clip;
  // Returning true reports a successful copy, which is the case in which the toast below is
  // expected.
  services.SetClipboard([&](const std::string& t) {
    clip = t;
    return true;
  });
  engine->CreateObject("Share").AddComponent<Sharean>().shareText();
  // The subject has nine letters, so ten characters take in the line break too: the subject stands
  // alone on the first line, ahead of the body.
  EXPECT_EQ(clip.substr(0, 10), "Brawlvane\n");
  ASSERT_EQ(toasts->shown.size(), 1u);
  EXPECT_EQ(toasts->shown[0].first, "Copied to the clipboard");
}

// Puts a GameControl in the scene before any GameControllerExample is made, because the tests set
// the notification choice on it that the push setup has to follow.
class PushSetupTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    auto p = std::make_unique<RecordingPush>(*engine);
    push = p.get();
    Services::Of(*engine).SetPush(std::move(p));
    control = &engine->CreateObject("Progress").AddComponent<GameControl>();
  }
  RecordingPush* push = nullptr;
  GameControl* control = nullptr;
};

TEST_F(PushSetupTest, TheTestTagFollowsTheNotificationChoiceAboutASecondAfterTheStart) {
  const std::string key = Services::Of(*engine).settings().push.testTagKey;
  // The pass with notifications on runs first and ends with the tag present, so the pass with them
  // off must really delete something to bring the count to 0.
  for (bool off : {false, true}) {
    SCOPED_TRACE(off ? "notifications off" : "notifications on");
    push->calls.clear();
    control->notigagal = off;
    GameObject& go = engine->CreateObject("Push");
    go.AddComponent<GameControllerExample>();
    Frames(1);
    EXPECT_EQ(push->calls.front(), "init " + Services::Of(*engine).settings().push.appId);
    EXPECT_EQ(push->calls.back(), "in-focus Notification");
    // After the first frame there are exactly two calls, init and the in-focus choice. At 0.9
    // seconds the tag call must still be missing; 0.2 more takes the time past one second and
    // brings the third.
    Seconds(0.9f);
    EXPECT_EQ(push->calls.size(), 2u);
    Seconds(0.2f);
    ASSERT_EQ(push->calls.size(), 3u);
    EXPECT_EQ(push->calls.back(), off ? "delete-tag " + key : "tag " + key + "=TestValue");
    EXPECT_EQ(push->Tags().count(key), off ? 0u : 1u);
    // Removed at once, so that the next pass records calls from its own controller alone.
    engine->DestroyImmediate(&go);
  }
  EXPECT_TRUE(engine->log().Contains("stateChanges.to.status: Authorized"));
  EXPECT_TRUE(engine->log().Contains("stateChanges.to.subscribed: True"));
}

TEST_F(PushSetupTest, HandlersLogWithAndWithoutAdditionalData) {
  engine->CreateObject("Push").AddComponent<GameControllerExample>();
  // Lets the component start and set up push before messages are delivered to it.
  Frames(1);
  push->Receive({"Brawlvane", "Come back!", PushInFocus::Notification, std::nullopt});
  push->Open({{"Brawlvane", "Come back!", PushInFocus::Notification, std::nullopt}, ""});
  // The same two handlers now get a payload. It has to appear in the log as compact JSON, while
  // the messages above without one have to log the null line.
  push->Receive({"Brawlvane", "Sale", PushInFocus::Notification, nlohmann::json{{"level", 3}}});
  push->Open({{"Brawlvane", "Sale", PushInFocus::Notification, nlohmann::json{{"level", 3}}}, "play"});
  Frames(1);
  for (const char* line :
       {"GameControllerExample:HandleNotificationReceived: Come back!", "displayType: Notification",
        "[HandleNotificationReceived] Additional Data == null",
        "GameControllerExample:HandleNotificationOpened: Come back!",
        "[HandleNotificationOpened] Additional Data == null",
        "[HandleNotificationReceived] message Sale, additionalData: {\"level\":3}",
        "[HandleNotificationOpened] message Sale, additionalData: {\"level\":3}"})
    EXPECT_TRUE(engine->log().Contains(line)) << line;
  EXPECT_EQ(GameControllerExample::extraMessage(), "Pressed ButtonId: play");
}

TEST(DesktopNotifier, PassesTheTextsAsPlainArgumentsToTheNotifier) {
  auto dir = FreshTempDir("notify");
  auto script = dir / "fake-notify";
  auto out = dir / "args.txt";
  {
    // The script writes one argument per line to a temporary name and then renames it, so the wait
    // below can't find a half-written file. The enclosing block closes the stream before the
    // script is run; Linux refuses to execute a file that is still open for writing.
    std::ofstream s(script);
    s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << out.string() << ".tmp\"\nmv \""
      << out.string() << ".tmp\" \"" << out.string() << "\"\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  DesktopNotifier notifier(script.string(), false);
  // A shell would run the substitution and create the marker file. The title's leading dash tests
  // the other danger, being read as an option, which the "--" ahead of it in the expected
  // arguments prevents.
  std::string body = "$(touch " + (dir / "pwned").string() + ") ; `id` -n";
  ASSERT_TRUE(notifier.Show("-Brawlvane-", body));
  // Show does not hand back the script's output, so the test polls for the file, for up to 2000
  // waits of 5 ms, about ten seconds.
  for (int i = 0; i < 2000 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::ifstream in(out);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  EXPECT_EQ(args, (std::vector<std::string>{"--app-name=Brawlvane", "--", "-Brawlvane-", body}));
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  // A program that does not exist must be reported as a failure by Show.
  EXPECT_FALSE(DesktopNotifier((dir / "missing").string(), false).Show("t", "b"));
  std::filesystem::remove_all(dir);
}

class AdKitTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    auto a = std::make_unique<RecordingAds>(*engine);
    ads = a.get();
    // Loads now finish only when a test calls FinishLoads, which lets it look at the state before
    // and after an ad arrives.
    ads->SetAutoLoad(false);
    Services::Of(*engine).SetAds(std::move(a));
    auto t = std::make_unique<RecordingToaster>();
    toasts = t.get();
    Services::Of(*engine).SetToaster(std::move(t));
  }
  InterstitialAdHost& Interstitial() {
    auto& host = engine->CreateObject("Inter").AddComponent<InterstitialAdHost>();
    return host;
  }
  RecordingAds* ads = nullptr;
  RecordingToaster* toasts = nullptr;
};

TEST_F(AdKitTest, HostsSayNullWhenNothingWasRequested) {
  auto& panel = engine->CreateObject("Panel").AddComponent<AdTestPanel>();
  engine->CreateObject("Bare").AddComponent<BannerAdHost>();  // requests a banner
  // Dropping the shared view leaves the static show and hide calls with nothing to act on, though
  // the host itself still exists.
  AdSdkConnector::state().bannerView.reset();
  BannerAdHost::_showBanner();
  BannerAdHost::_hideBanner();
  EXPECT_TRUE(engine->log().Contains("Show - Null"));
  EXPECT_TRUE(engine->log().Contains("Hide - Null"));
  engine->log().StartCapture();
  auto& inter = Interstitial();
  AdSdkConnector::state().interstitial.reset();
  inter.showInterstitial();
  EXPECT_TRUE(engine->log().Contains("Show - Null"));
  inter.loadInterstitialAd();
  inter.showInterstitialImmediately();
  // loadInterstitialAd ran after the shared interstitial was dropped, and it must not have added a
  // third load.
  EXPECT_EQ(ads->Count("load"), 2u);  // banner and interstitial at creation only
  EXPECT_TRUE(engine->log().Contains("Show - Im"));
  panel.showIntersitial();
  EXPECT_EQ(toasts->shown.back().first, "showInterstitial Clicked");
}

TEST_F(AdKitTest, ShowWaitsForTheLoadButShowImmediatelyDoesNot) {
  auto& host = Interstitial();
  // Changing the id on a finished component must not create another interstitial; the count below
  // stays at one.
  host.InterstitialAdUnitID = "unused-after-wake";
  Frames(1);
  EXPECT_EQ(ads->Count("create-interstitial"), 1u);
  host.showInterstitialImmediately();  // not loaded: loads, shows nothing
  ads->FinishLoads();
  Frames(1);
  EXPECT_FALSE(ads->Overlay().visible);

  host.showInterstitialImmediately();  // loaded now: shows at once
  Frames(1);
  EXPECT_TRUE(ads->Overlay().visible);
  // The overlay is left up for a little over two seconds before it is closed. The close must
  // succeed, or the next step would start with an ad still showing.
  Seconds(2.1f);
  ASSERT_TRUE(ads->CloseOverlay());

  host.showInterstitial();  // used up: asks for the next and shows it when it arrives
  Frames(2);
  EXPECT_FALSE(ads->Overlay().visible);
  ads->FinishLoads();
  Frames(1);
  EXPECT_TRUE(ads->Overlay().visible);
  for (auto& c : ads->calls()) {
    if (c.what != "load") continue;
    // The test devices must go along with each load request, the repeated ones included, not just
    // the first.
    EXPECT_EQ(c.testDevices.size(), host.TestDeviceIds.size());
  }
}

TEST_F(AdKitTest, OneHostOfEachKindAndTheBannerFollowsItsSettings) {
  auto& first = engine->CreateObject("Banner").AddComponent<BannerAdHost>();
  ASSERT_EQ(BannerAdHost::instance(), &first);
  GameObject& dup = engine->CreateObject("Banner2");
  dup.AddComponent<BannerAdHost>();
  // The duplicate is destroyed within the next frame, after which dup must not be touched. The Ref
  // turns false instead, which makes it testable.
  Ref<GameObject> second = &dup;
  Frames(1);
  EXPECT_FALSE(second);
  EXPECT_EQ(ads->Count("create-banner"), 1u);
  ASSERT_TRUE(AdSdkConnector::state().bannerView);
  EXPECT_EQ(AdSdkConnector::state().bannerView->size(), AdSize::SmartBanner);
  EXPECT_EQ(AdSdkConnector::state().bannerView->position(), AdPosition::Bottom);
  // The banner is created before this but counts as on screen once its load has finished. Hiding
  // and showing it afterwards works on the same view without another load.
  ads->FinishLoads();
  Frames(1);
  EXPECT_EQ(ads->Banners().size(), 1u);
  BannerAdHost::_hideBanner();
  EXPECT_EQ(ads->Banners().size(), 0u);
  BannerAdHost::_showBanner();
  EXPECT_EQ(ads->Banners().size(), 1u);

  auto& top = engine->CreateObject("Top").AddComponent<ShowBanTop>();
  Frames(5);
  EXPECT_EQ(ads->Count("create-banner"), 1u);  // nothing asks for the top banner
  ASSERT_TRUE(engine->CallMethod(top, "RequestBanner"));
  EXPECT_EQ(top.bannerView->size(), AdSize::SmartBanner);
  EXPECT_EQ(top.bannerView->position(), AdPosition::Top);
  // The last recorded call belongs to the top banner's request, which takes its test devices from
  // the service settings.
  EXPECT_EQ(ads->calls().back().testDevices, Services::Of(*engine).settings().TestDevices());
}

}  // namespace
}  // namespace bv::test
