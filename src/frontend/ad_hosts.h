// The advertisement kit's hosts, one process-wide instance each (a later copy removes its object):
// BannerAdHost requests its banner when created, InterstitialAdHost its interstitial. The static
// forms act on the instance.
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/services/ads.h"

namespace bv {

class BannerAdHost : public Behaviour {
  BV_BEHAVIOUR(BannerAdHost)
 public:
  std::string BannerAdUnitID;
  std::vector<std::string> TestDeviceIds;
  // "Banner", "LeaderBoard", "MediumRectangle", "SmartBanner" or "IabBanner".
  std::string AdvertisementSize = "SmartBanner";
  bool ShowOnLoad = true;
  // "Top", "Bottom", "TopLeft", "TopRight", "BottomLeft", "BottomRight" or "Center".
  std::string AdvertisementPosition = "Bottom";

  static void Describe(Fields<BannerAdHost>& f);
  static BannerAdHost* instance();

  void Awake() override;
  void OnDestroy() override;
  void showBanner();
  void hideBanner();
  static void _showBanner();
  static void _hideBanner();
};

class InterstitialAdHost : public Behaviour {
  BV_BEHAVIOUR(InterstitialAdHost)
 public:
  std::string InterstitialAdUnitID;
  std::vector<std::string> TestDeviceIds;
  bool ShowInterstitialOnLoad = false;

  static void Describe(Fields<InterstitialAdHost>& f);
  static InterstitialAdHost* instance();

  void Awake() override;
  void OnDestroy() override;
  void loadInterstitialAd();
  void showInterstitial();
  void showInterstitialImmediately();
  static void _loadInterstitialAd();
  static void _showInterstitial();
  static void _showInterstitialImmediately();
};

// The ad kit's test panel: each button toasts what was clicked, then calls the host.
class AdTestPanel : public Behaviour {
  BV_BEHAVIOUR(AdTestPanel)
 public:
  static void Describe(Fields<AdTestPanel>& f);
  void Start() override;
  void showBanner();
  void hideBanner();
  void showIntersitial();
  void showInterstitialImmediately();
};

// Names in data to the provider's values; nullopt for an unknown name.
std::optional<AdSize> AdSizeNamed(std::string_view name);
std::optional<AdPosition> AdPositionNamed(std::string_view name);

}  // namespace bv
