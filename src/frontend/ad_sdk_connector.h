// The advertisement kit's link to the ad provider: one banner and one interstitial per engine,
// requested with test devices. When an interstitial has been asked to show before it loaded, it
// shows as soon as it arrives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/services/ads.h"
#include "platform/services/share.h"

namespace bv {

class AdSdkConnector {
 public:
  struct State {
    std::shared_ptr<BannerAd> bannerView;
    std::shared_ptr<InterstitialAd> interstitial;
    AdRequest interstitialRequest;
    bool interstitialShowOnLoad = false;
  };
  static State& state();  // of the running engine

  static void RequestBanner(const std::string& unitId, const std::vector<std::string>& testDevices,
                            bool showOnLoad, AdSize size, AdPosition position);
  static void showBanner();
  static void hideBanner();

  static void RequestInterstitial(const std::string& unitId, const std::vector<std::string>& testDevices,
                                  bool showOnLoad);
  static void loadInterstitialAd();
  static void showInterstitial();
  static void showInterstitialImmediately();
};

// A short message over the game.
class Toast {
 public:
  static constexpr int LENGTH_SHORT = 0;
  static constexpr int LENGTH_LONG = 1;
  static void showText(const std::string& message, int duration = LENGTH_SHORT);
};

}  // namespace bv
