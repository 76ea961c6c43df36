// The desktop advertising: our own house advertisement, no network. An interstitial loads at the
// next frame boundary and, when shown, becomes a full-screen overlay that can be closed once
// closeDelay seconds of engine time (unscaled, so a paused game cannot trap the player) have
// passed. Banners are strips at their screen position. The UI layer draws Overlay() and Banners().
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/ads.h"

namespace bv {

struct HouseAdContent {
  std::string title = "Brawlvane";
  std::string text = "The last stickman standing! Invite your friends and fight together.";
  std::string bannerText = "Brawlvane - fight together!";
  float closeDelay = 2;  // seconds before the overlay can be closed
};

struct AdOverlayView {
  bool visible = false;
  bool closable = false;
  float timeLeft = 0;  // seconds until it can be closed
  std::string title, text, adUnitId;
};

struct BannerStripView {
  AdSize size = AdSize::Banner;
  AdPosition position = AdPosition::Top;
  std::string text, adUnitId;
};

// One call the game made, as tests read them.
struct AdCall {
  std::string what;  // "create-interstitial", "load", "show", "destroy", "create-banner", "show-banner", ...
  std::string adUnitId;
  std::vector<std::string> testDevices;  // for "load"
};

class HouseAds : public AdProvider {
 public:
  explicit HouseAds(Engine& engine, HouseAdContent content = {});
  ~HouseAds() override;

  std::shared_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId) override;
  std::shared_ptr<BannerAd> CreateBanner(std::string adUnitId, AdSize size, AdPosition position) override;

  AdOverlayView Overlay() const;
  // Closes the overlay; false (and nothing changes) while it cannot be closed yet or none is up.
  bool CloseOverlay();
  std::vector<BannerStripView> Banners() const;  // the visible ones, oldest first

  struct State;

 protected:
  std::shared_ptr<State> state_;
};

// House ads that also keep every call and let a test decide how loads end.
class RecordingAds : public HouseAds {
 public:
  explicit RecordingAds(Engine& engine, HouseAdContent content = {});
  const std::vector<AdCall>& calls() const;
  size_t Count(std::string_view what) const;
  // false: loads wait for FinishLoads.
  void SetAutoLoad(bool on);
  // Ends every load that is waiting: loaded, or failed with the reason when it is not empty.
  void FinishLoads(const std::string& failReason = {});
};

}  // namespace bv
