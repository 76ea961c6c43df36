/*
 * Checks the desktop and recording versions of the URL opener, sharing, toasts and push messages.
 * Push events are queued and handed to observers and handlers by the next engine frame, so those
 * tests first expect silence, then run a frame. Tags and the push user id outlive a service object
 * as long as the engine does, which lets a second object stand for the next start.
 */
#include "platform/services/push.h"
#include "platform/services/share.h"
#include "services_fixture.h"

namespace bv::test {
namespace {

TEST_F(ServicesTest, UrlOpenersOpenOnlyWebAddresses) {
  RecordingUrlOpener rec;
  DesktopUrlOpener desktop("true");  // stands in for xdg-open: exits at once
  // The third address has a web scheme, so checking the scheme alone would not reject it; the last
  // one would look like an option on a command line.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://x.com/; rm -rf ~", "-h"}) {
    EXPECT_FALSE(rec.OpenUrl(bad)) << bad;
    EXPECT_FALSE(desktop.OpenUrl(bad)) << bad;
  }
  EXPECT_TRUE(rec.OpenUrl("https://example.com/brawlvane"));
  EXPECT_TRUE(desktop.OpenUrl("https://example.com/brawlvane"));
  EXPECT_EQ(rec.opened, std::vector<std::string>{"https://example.com/brawlvane"});
  EXPECT_TRUE(Logged("open url: refused"));

  DesktopUrlOpener missing("brawlvane-no-such-program");
  // A program that cannot be started must come back as false to the caller, not just as a log
  // line.
  EXPECT_FALSE(missing.OpenUrl("https://example.com/"));
  EXPECT_TRUE(Logged("cannot run"));
}

TEST_F(ServicesTest, ShareCopiesToTheClipboardOrLogs) {
  RecordingToaster toaster;
  DesktopShare share([&] { return &toaster; });
  share.ShareText("Brawlvane", "Let's Fight Together ! https://example.com/store");
  EXPECT_TRUE(Logged("share: Brawlvane\nLet's Fight Together ! https://example.com/store"));
  // With no clipboard set, the text goes to the log and no toast claims that it was copied.
  EXPECT_TRUE(toaster.shown.empty());

  std::string clip;
  // The return value says whether the clipboard took the text: true leads to a toast, false to the
  // log. Subject and body arrive joined by a newline.
  share.SetClipboard([&](const std::string& t) {
    clip = t;
    return true;
  });
  share.ShareText("Brawlvane", "body");
  EXPECT_EQ(clip, "Brawlvane\nbody");
  ASSERT_EQ(toaster.shown.size(), 1u);

  share.SetClipboard([](const std::string&) { return false; });  // no window: falls back to the log
  share.ShareText("S", "fallback");
  EXPECT_TRUE(Logged("share: S\nfallback"));
}

TEST_F(ServicesTest, ToastLastsShortOrLong) {
  DesktopToaster toast(*engine);
  EXPECT_FALSE(toast.Current());
  toast.ShowText("showBanner Clicked");
  // 1.9 s in, a short toast is still up; two more frames make 2.1 s and it is gone. The long one
  // below is up at 3.0 s and gone at 3.6 s.
  Frames(19);
  ASSERT_TRUE(toast.Current());
  EXPECT_EQ(toast.Current()->text, "showBanner Clicked");
  Frames(2);
  EXPECT_FALSE(toast.Current());
  toast.ShowText("long one", ToastLength::Long);
  Frames(30);
  EXPECT_TRUE(toast.Current());
  Frames(6);
  EXPECT_FALSE(toast.Current());
}

TEST_F(ServicesTest, PushInitTellsObserversBetweenFrames) {
  LocalPush push(*engine);
  std::vector<std::string> heard;
  // Init comes before the observers are added, yet they still hear of it, because its changes are
  // announced in the next frame.
  push.Init("app-1", {}, {});
  push.AddPermissionObserver([&](const PushPermissionChange& c) { heard.push_back(ToString(c.to)); });
  push.AddSubscriptionObserver([&](const PushSubscriptionChange& c) {
    heard.push_back(c.to.subscribed ? "subscribed" : "unsubscribed");
    EXPECT_FALSE(c.to.userId.empty());
  });
  EXPECT_TRUE(heard.empty());
  Frames(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"Authorized", "subscribed"}));
  EXPECT_TRUE(push.GetState().subscription.subscribed);
  std::string id = push.GetState().subscription.userId;

  LocalPush again(*engine);  // the next start keeps the same user
  again.Init("app-1", {}, {});
  // Read without running a frame: the id is already there when Init returns.
  EXPECT_EQ(again.GetState().subscription.userId, id);
}

TEST_F(ServicesTest, PushTagsPersistInThePreferenceStore) {
  {
    RecordingPush push(*engine);
    push.SendTag("TestTag", "TestValue");
    push.SendTag("", "ignored");
    // The empty key is not stored, although the recorder still lists the call.
    EXPECT_EQ(push.Tags(), (std::map<std::string, std::string>{{"TestTag", "TestValue"}}));
    EXPECT_EQ(push.calls, (std::vector<std::string>{"tag TestTag=TestValue", "tag =ignored"}));
  }
  LocalPush later(*engine);
  EXPECT_EQ(later.Tags().at("TestTag"), "TestValue");
  later.DeleteTag("TestTag");
  // Deleting a tag that was not set does nothing and raises no error.
  later.DeleteTag("never-set");
  EXPECT_TRUE(later.Tags().empty());
  // Removing the last tag leaves a non-empty stored text, so "no tags" is still written out as a
  // value.
  EXPECT_FALSE(engine->prefs().GetString("pushTags").empty());

  // Changed behind the service's back. That `later` notices shows it reads the store again instead
  // of relying on a copy of the tags.
  engine->prefs().SetString("pushTags", "{broken");
  EXPECT_TRUE(later.Tags().empty());
  EXPECT_TRUE(Logged("stored tags are not readable"));
  later.SendTag("k", "v");  // starts over rather than failing
  EXPECT_EQ(later.Tags().size(), 1u);
}

TEST_F(ServicesTest, NotificationsReachTheHandlers) {
  LocalPush push(*engine);
  std::vector<std::string> got;
  push.Init(
      "app",
      [&](const PushNotification& n) {
        // Additional data is optional; when present it is printed as compact JSON, hence {"k":1}
        // in the expected text.
        got.push_back("received " + n.body + (n.additionalData ? " " + n.additionalData->dump() : " none"));
      },
      [&](const PushOpened& o) { got.push_back("opened " + o.notification.body + " " + o.actionId); });
  push.Receive({"t", "hello", PushInFocus::Notification, std::nullopt});
  push.Receive({"t", "data", PushInFocus::Notification, nlohmann::json{{"k", 1}}});
  // Goes to a different handler from the two before it, yet the expected list shows that delivery
  // keeps the order of the calls.
  push.Open({{"t", "tap", PushInFocus::Notification, std::nullopt}, "btn"});
  EXPECT_TRUE(got.empty());
  Frames(1);
  EXPECT_EQ(got,
            (std::vector<std::string>{"received hello none", "received data {\"k\":1}", "opened tap btn"}));
}

TEST_F(ServicesTest, PostedPushWorkIsDroppedWithTheService) {
  int calls = 0;
  {
    LocalPush push(*engine);
    push.Init("app", [&](const PushNotification&) { ++calls; }, {});
    // Queues work for the next frame, but the service is destroyed at the end of this block. The
    // frame that follows must not call the handler; `calls` is declared outside so it can still be
    // checked.
    push.Receive({});
  }
  Frames(1);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace bv::test
