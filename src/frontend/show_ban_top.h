// A top banner: smart-banner sized, for the banner unit of the service settings, requested with
// the test devices. Nothing in code asks for it; data can bind RequestBanner to start it.
#pragma once

#include <memory>

#include "platform/core/engine.h"
#include "platform/services/ads.h"

namespace bv {

class ShowBanTop : public Behaviour {
  BV_BEHAVIOUR(ShowBanTop)
 public:
  std::shared_ptr<BannerAd> bannerView;

  static void Describe(Fields<ShowBanTop>& f);
  void RequestBanner();
};

}  // namespace bv
