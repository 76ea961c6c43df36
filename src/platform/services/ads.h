// Advertising as the game sees it: interstitials (full-screen) and banners, created for an ad unit
// identifier, loaded with a request that names test devices, shown, hidden and destroyed. Events
// (loaded, failed, opened, closed) reach game code on the main thread between frames.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

enum class AdSize { Banner = 0, LeaderBoard = 1, MediumRectangle = 2, SmartBanner = 3, IabBanner = 4 };
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// The test device name that stands for any emulator.
inline constexpr const char* kAdSimulator = "SIMULATOR";

struct AdRequest {
  std::vector<std::string> testDevices;
  AdRequest& AddTestDevice(std::string id) {
    testDevices.push_back(std::move(id));
    return *this;
  }
};

struct AdEvents {
  std::function<void()> onLoaded;
  std::function<void(const std::string& reason)> onFailedToLoad;
  std::function<void()> onOpened;
  std::function<void()> onClosed;
};

// What both kinds share: the unit, the events and their delivery.
class Ad : public std::enable_shared_from_this<Ad> {
 public:
  Ad(Engine& engine, std::string adUnitId) : engine_(engine), adUnitId_(std::move(adUnitId)) {}
  virtual ~Ad() = default;
  Ad(const Ad&) = delete;
  Ad& operator=(const Ad&) = delete;

  const std::string& adUnitId() const { return adUnitId_; }
  bool destroyed() const { return destroyed_; }
  AdEvents events;

 protected:
  enum class Event { Loaded, FailedToLoad, Opened, Closed };
  // Between frames, unless the ad is gone or destroyed by then: runs apply (the state change that
  // goes with the event), then the event's handler.
  void Emit(Event event, std::string reason = {}, std::function<void()> apply = {});
  Engine& engine_;
  std::string adUnitId_;
  bool destroyed_ = false;
};

class InterstitialAd : public Ad {
 public:
  using Ad::Ad;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  // Shows a loaded ad; one that has not loaded shows nothing. A shown ad is used up.
  virtual void Show() = 0;
  virtual void Destroy() = 0;
};

class BannerAd : public Ad {
 public:
  BannerAd(Engine& engine, std::string adUnitId, AdSize size, AdPosition position)
      : Ad(engine, std::move(adUnitId)), size_(size), position_(position) {}
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }

 protected:
  AdSize size_;
  AdPosition position_;
};

class AdProvider {
 public:
  virtual ~AdProvider() = default;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId) = 0;
  virtual std::shared_ptr<BannerAd> CreateBanner(std::string adUnitId, AdSize size, AdPosition position) = 0;
};

// The standard size of a banner in screen pixels; a smart banner spans the screen's width.
struct AdPixels {
  float width = 0, height = 0;
};
AdPixels BannerPixels(AdSize size, float screenWidth);

}  // namespace bv
