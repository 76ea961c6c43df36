/*
 * Connects scene objects to AdSdkConnector, which holds the ads themselves. On waking, a host
 * claims its slot in the engine's statics and then passes its configured unit, test devices and
 * options to the connector as one request. Later calls come through the static forms, which look
 * up the slot and do nothing when it is empty. The instance methods then check that the connector
 * has an ad, log an error if not, and otherwise forward the call. The test panel goes through the
 * same static forms, so it needs no reference to a host.
 */
#include "frontend/ad_hosts.h"

#include "frontend/ad_sdk_connector.h"

namespace bv {
namespace {

// Kept in the engine's statics, so the slots belong to an engine and are reached through Hosts().
struct AdHostStatics {
  Ref<BannerAdHost> banner;
  Ref<InterstitialAdHost> interstitial;
};

// Null when no engine is current, which lets the instance() lookups answer null instead of
// failing.
AdHostStatics* Hosts() {
  Engine* e = Engine::TryCurrent();
  return e ? &e->Statics<AdHostStatics>() : nullptr;
}

// The first copy takes the slot and survives scene loads; false for a later copy, which goes.
template <class T>
bool TakeSlot(T& self, Ref<T>& slot) {
  // The identity test lets the holder of the slot pass again; only a different object is turned
  // away.
  if (slot && slot.get() != &self) {
    self.engine().Destroy(&self.gameObject());
    // Callers must stop at false: the object has been handed to Destroy and the slot still belongs
    // to the earlier copy.
    return false;
  }
  slot = &self;
  self.engine().DontDestroyOnLoad(&self.gameObject());
  return true;
}

}  // namespace

// The match is exact and case-sensitive, so "banner" gives nullopt. The fallback is left to the
// caller, which can then log the bad name.
std::optional<AdSize> AdSizeNamed(std::string_view n) {
  if (n == "Banner") return AdSize::Banner;
  if (n == "LeaderBoard") return AdSize::LeaderBoard;
  if (n == "MediumRectangle") return AdSize::MediumRectangle;
  if (n == "SmartBanner") return AdSize::SmartBanner;
  if (n == "IabBanner") return AdSize::IabBanner;
  return std::nullopt;
}

std::optional<AdPosition> AdPositionNamed(std::string_view n) {
  static const std::pair<const char*, AdPosition> kNames[] = {{"Top", AdPosition::Top},
                                                              {"Bottom", AdPosition::Bottom},
                                                              {"TopLeft", AdPosition::TopLeft},
                                                              {"TopRight", AdPosition::TopRight},
                                                              {"BottomLeft", AdPosition::BottomLeft},
                                                              {"BottomRight", AdPosition::BottomRight},
                                                              {"Center", AdPosition::Center}};
  // Goes through the table in order and compares whole names, so "Top" does not match "TopLeft".
  for (auto& [name, p] : kNames)
    if (n == name) return p;
  return std::nullopt;
}

// ---- BannerAdHost ----

void BannerAdHost::Describe(Fields<BannerAdHost>& f) {
  f.Field("BannerAdUnitID", &BannerAdHost::BannerAdUnitID)
      .Field("TestDeviceIds", &BannerAdHost::TestDeviceIds)
      .Field("AdvertisementSize", &BannerAdHost::AdvertisementSize)
      .Field("ShowOnLoad", &BannerAdHost::ShowOnLoad)
      .Field("AdvertisementPosition", &BannerAdHost::AdvertisementPosition)
      .Method("showBanner", &BannerAdHost::showBanner)
      .Method("hideBanner", &BannerAdHost::hideBanner);
}

// Null without an engine or before a host has taken the slot; callers have to check.
BannerAdHost* BannerAdHost::instance() {
  AdHostStatics* h = Hosts();
  return h ? h->banner.get() : nullptr;
}

void BannerAdHost::Awake() {
  // A rejected copy must not reach the request below, because RequestBanner destroys the banner
  // that the first copy asked for.
  if (!TakeSlot(*this, Hosts()->banner)) return;
  auto size = AdSizeNamed(AdvertisementSize);
  auto position = AdPositionNamed(AdvertisementPosition);
  // A bad name costs a warning, not the ad. For example, size "Large" is logged and requested as
  // Banner, although an untouched field would have asked for SmartBanner.
  if (!size) LogWarning("ads: unknown banner size \"" + AdvertisementSize + "\"; using Banner");
  if (!position) LogWarning("ads: unknown banner position \"" + AdvertisementPosition + "\"; using Bottom");
  AdSdkConnector::RequestBanner(BannerAdUnitID, TestDeviceIds, ShowOnLoad, size.value_or(AdSize::Banner),
                                position.value_or(AdPosition::Bottom));
}

void BannerAdHost::OnDestroy() {
  // A rejected copy is destroyed too, and it must not empty the slot that the first copy holds.
  // Only the host reference is cleared here; the banner stays in the connector's state.
  if (Hosts()->banner.get() == this) Hosts()->banner.reset();
}

void BannerAdHost::showBanner() {
  // The connector skips a missing banner silently, so this check is what puts the failure in the
  // log.
  if (!AdSdkConnector::state().bannerView) {
    LogError("Show - Null");
    return;
  }
  AdSdkConnector::showBanner();
}

void BannerAdHost::hideBanner() {
  if (!AdSdkConnector::state().bannerView) {
    LogError("Hide - Null");
    return;
  }
  AdSdkConnector::hideBanner();
}

void BannerAdHost::_showBanner() {
  // Without a host the call is dropped with no log entry, unlike the missing-ad case inside
  // showBanner.
  if (BannerAdHost* h = instance()) h->showBanner();
}

void BannerAdHost::_hideBanner() {
  if (BannerAdHost* h = instance()) h->hideBanner();
}

// ---- InterstitialAdHost ----

void InterstitialAdHost::Describe(Fields<InterstitialAdHost>& f) {
  f.Field("InterstitialAdUnitID", &InterstitialAdHost::InterstitialAdUnitID)
      .Field("TestDeviceIds", &InterstitialAdHost::TestDeviceIds)
      .Field("ShowInterstitialOnLoad", &InterstitialAdHost::ShowInterstitialOnLoad)
      .Method("loadInterstitialAd", &InterstitialAdHost::loadInterstitialAd)
      .Method("showInterstitial", &InterstitialAdHost::showInterstitial)
      .Method("showInterstitialImmediately", &InterstitialAdHost::showInterstitialImmediately);
}

InterstitialAdHost* InterstitialAdHost::instance() {
  AdHostStatics* h = Hosts();
  return h ? h->interstitial.get() : nullptr;
}

void InterstitialAdHost::Awake() {
  // As with the banner, a second request would destroy the interstitial already being loaded, so a
  // rejected copy returns first.
  if (!TakeSlot(*this, Hosts()->interstitial)) return;
  AdSdkConnector::RequestInterstitial(InterstitialAdUnitID, TestDeviceIds, ShowInterstitialOnLoad);
}

void InterstitialAdHost::OnDestroy() {
  // Only the holder clears the slot, so the removal of a later copy leaves instance() working.
  if (Hosts()->interstitial.get() == this) Hosts()->interstitial.reset();
}

// Asks for a load without a show. The connector ignores the call if the ad is already loaded, and
// otherwise cancels a show that was waiting for the load.
void InterstitialAdHost::loadInterstitialAd() {
  if (!AdSdkConnector::state().interstitial) {
    LogError("Show - Im");
    return;
  }
  AdSdkConnector::loadInterstitialAd();
}

// Shows a loaded ad now; otherwise the connector starts a load and shows the ad on arrival.
void InterstitialAdHost::showInterstitial() {
  if (!AdSdkConnector::state().interstitial) {
    LogError("Show - Null");
    return;
  }
  AdSdkConnector::showInterstitial();
}

// Shows the ad only if it is loaded at this moment. Otherwise the connector loads it for a later
// call and does not show it on arrival.
void InterstitialAdHost::showInterstitialImmediately() {
  if (!AdSdkConnector::state().interstitial) {
    LogError("Show - Im");
    return;
  }
  AdSdkConnector::showInterstitialImmediately();
}

void InterstitialAdHost::_loadInterstitialAd() {
  if (InterstitialAdHost* h = instance()) h->loadInterstitialAd();
}
void InterstitialAdHost::_showInterstitial() {
  if (InterstitialAdHost* h = instance()) h->showInterstitial();
}
void InterstitialAdHost::_showInterstitialImmediately() {
  if (InterstitialAdHost* h = instance()) h->showInterstitialImmediately();
}

// ---- AdTestPanel ----

void AdTestPanel::Describe(Fields<AdTestPanel>& f) {
  f.Method("showBanner", &AdTestPanel::showBanner)
      .Method("hideBanner", &AdTestPanel::hideBanner)
      .Method("showIntersitial", &AdTestPanel::showIntersitial)
      .Method("showInterstitialImmediately", &AdTestPanel::showInterstitialImmediately);
}

// A desktop window keeps the screen awake already while the game runs.
void AdTestPanel::Start() {}

void AdTestPanel::showBanner() {
  // The toast comes first and does not depend on the host, so a click is confirmed even when no
  // host or ad exists.
  Toast::showText("showBanner Clicked");
  BannerAdHost::_showBanner();
}

void AdTestPanel::hideBanner() {
  Toast::showText("hideBanner Clicked");
  BannerAdHost::_hideBanner();
}

void AdTestPanel::showIntersitial() {
  Toast::showText("showInterstitial Clicked");
  InterstitialAdHost::_showInterstitial();
}

void AdTestPanel::showInterstitialImmediately() {
  Toast::showText("showInterstitialImmediately Clicked");
  InterstitialAdHost::_showInterstitialImmediately();
}

}  // namespace bv
