// The outside services of one engine: advertising, HTTP, share sheet, URL opener, toast and push,
// with their settings. Game code reaches them through Services::Of(Engine::Current()).
//
// Each service starts as its desktop implementation on first use; tests swap in the recording
// ones with the Set functions. On a window, the house advertisement, banners and toasts are drawn
// over everything else. The overlay and the banners block the UI as screen blockers: the overlay
// is modal and takes all input until it closes, with a click on its close button or Escape once
// it allows it; a banner takes the presses that land on it. Stopping the engine cuts HTTP requests
// in flight.
#pragma once

#include <memory>

#include "platform/core/engine.h"
#include "platform/render/draw_target.h"
#include "platform/services/ads.h"
#include "platform/services/house_ads.h"
#include "platform/services/http.h"
#include "platform/services/push.h"
#include "platform/services/settings.h"
#include "platform/services/share.h"

namespace bv {

class Services : public EngineSystem {
 public:
  explicit Services(Engine& engine);
  ~Services() override;

  // Installs the services when the engine has none yet; do it at start-up (InstallGame does),
  // not from inside a system's frame step.
  static Services& Of(Engine& engine);
  static Services* Find(Engine& engine) { return engine.GetSystem<Services>(); }

  const ServiceSettings& settings() const { return settings_; }
  void SetSettings(ServiceSettings s) { settings_ = std::move(s); }

  AdProvider& ads();
  HttpClient& http();
  ShareSheet& share();
  UrlOpener& urls();
  Toaster& toast();
  PushService& push();

  // The house advertisement when it is the provider in use (what the overlay draws), else null.
  HouseAds* houseAds();

  void SetAds(std::unique_ptr<AdProvider> p) { ads_ = std::move(p); }
  void SetShare(std::unique_ptr<ShareSheet> s) { share_ = std::move(s); }
  void SetUrlOpener(std::unique_ptr<UrlOpener> u) { urls_ = std::move(u); }
  void SetToaster(std::unique_ptr<Toaster> t) { toast_ = std::move(t); }
  void SetPush(std::unique_ptr<PushService> p) { push_ = std::move(p); }
  void SetHttpOptions(const HttpOptions& o);
  // Where the desktop share sheet copies to (the window backend sets it).
  void SetClipboard(ClipboardWriter writer);

  void BeginFrame() override;

 private:
  class AdBlocker;
  void Draw(DrawTarget& canvas);
  Engine& engine_;
  ServiceSettings settings_;
  std::unique_ptr<AdProvider> ads_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<ShareSheet> share_;
  std::unique_ptr<UrlOpener> urls_;
  std::unique_ptr<Toaster> toast_;
  std::unique_ptr<PushService> push_;
  ClipboardWriter clipboard_;
  bool drawHooked_ = false;
  std::shared_ptr<AdBlocker> blocker_;  // given to the UI once there is one
};

void InstallServices(Engine& engine);

// Where the overlay's parts go on a screen of w x h pixels (top-left origin).
struct OverlayLayout {
  float panelX, panelY, panelW, panelH;
  float closeX, closeY, closeW, closeH;
};
OverlayLayout LayoutOverlay(float w, float h);
// A banner strip's rectangle (x, y, width, height) on a w x h screen, top-left origin.
struct StripRect {
  float x, y, w, h;
};
StripRect LayoutBanner(AdSize size, AdPosition position, float w, float h);

}  // namespace bv
