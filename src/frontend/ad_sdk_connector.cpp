/*
 * Keeps one banner and one interstitial in the engine's statics and carries out the hosts'
 * requests on them. A new request destroys the ad it replaces. The interstitial's show-on-load
 * flag links the calls to the load handler: the calls set or clear it, and the handler reads it
 * when the ad arrives.
 */
#include "frontend/ad_sdk_connector.h"

#include "platform/services/services.h"

namespace bv {
namespace {

AdRequest RequestWith(const std::vector<std::string>& testDevices) {
  AdRequest r;
  for (const auto& d : testDevices) r.AddTestDevice(d);
  return r;
}

}  // namespace

AdSdkConnector::State& AdSdkConnector::state() { return Engine::Current().Statics<State>(); }

void AdSdkConnector::RequestBanner(const std::string& unitId, const std::vector<std::string>& testDevices,
                                   bool showOnLoad, AdSize size, AdPosition position) {
  State& s = state();
  // Destroy the old banner before its pointer is overwritten, as this state would then have no way
  // to reach it.
  if (s.bannerView) s.bannerView->Destroy();
  s.bannerView = Services::Of(Engine::Current()).ads().CreateBanner(unitId, size, position);
  s.bannerView->LoadAd(RequestWith(testDevices));
  if (showOnLoad)
    s.bannerView->Show();
  else
    s.bannerView->Hide();
}

void AdSdkConnector::showBanner() {
  if (auto& b = state().bannerView) b->Show();
}

void AdSdkConnector::hideBanner() {
  if (auto& b = state().bannerView) b->Hide();
}

void AdSdkConnector::RequestInterstitial(const std::string& unitId,
                                         const std::vector<std::string>& testDevices, bool showOnLoad) {
  State& s = state();
  s.interstitialShowOnLoad = showOnLoad;
  if (s.interstitial) s.interstitial->Destroy();
  s.interstitial = Services::Of(Engine::Current()).ads().CreateInterstitial(unitId);
  // The ad outlives no engine: the handler finds the engine's state again when it runs.
  std::weak_ptr<InterstitialAd> weak = s.interstitial;
  // The handler is stored inside the ad, so capturing a shared pointer would make the ad keep
  // itself alive. It is set before LoadAd so that no load can finish unheard.
  s.interstitial->events.onLoaded = [weak] {
    State& now = state();
    auto ad = weak.lock();
    // Ignores an ad that is gone or has been replaced by a newer request, and a load that nobody
    // asked to show.
    if (!ad || ad != now.interstitial || !now.interstitialShowOnLoad) return;
    ad->Show();
    // The wish to show is used up, so a later plain load does not pop up by itself.
    now.interstitialShowOnLoad = false;
  };
  s.interstitialRequest = RequestWith(testDevices);
  s.interstitial->LoadAd(s.interstitialRequest);
}

void AdSdkConnector::loadInterstitialAd() {
  State& s = state();
  if (!s.interstitial || s.interstitial->IsLoaded()) return;
  // Cancels a pending show: after showInterstitial on an unloaded ad, this call makes the ad
  // arrive without appearing.
  s.interstitialShowOnLoad = false;
  s.interstitial->LoadAd(s.interstitialRequest);
}

void AdSdkConnector::showInterstitial() {
  State& s = state();
  if (!s.interstitial) return;
  if (s.interstitial->IsLoaded()) {
    s.interstitial->Show();
    return;
  }
  // Set before LoadAd, since the handler reads the flag when the load completes.
  s.interstitialShowOnLoad = true;
  s.interstitial->LoadAd(s.interstitialRequest);
}

void AdSdkConnector::showInterstitialImmediately() {
  State& s = state();
  if (!s.interstitial) return;
  if (s.interstitial->IsLoaded()) {
    s.interstitial->Show();
    return;
  }
  // The moment for showing has passed, so this load only prepares the ad for the next call.
  s.interstitialShowOnLoad = false;
  s.interstitial->LoadAd(s.interstitialRequest);
}

void Toast::showText(const std::string& message, int duration) {
  // Any duration other than LENGTH_LONG gives a short toast.
  Services::Of(Engine::Current())
      .toast()
      .ShowText(message, duration == LENGTH_LONG ? ToastLength::Long : ToastLength::Short);
}

}  // namespace bv
