/*
 * RequestBanner creates a banner from the service settings and then loads an ad into it.
 */
#include "frontend/show_ban_top.h"

#include "platform/services/services.h"

namespace bv {

void ShowBanTop::Describe(Fields<ShowBanTop>& f) { f.Method("RequestBanner", &ShowBanTop::RequestBanner); }

void ShowBanTop::RequestBanner() {
  Services& s = Services::Of(engine());
  // The member holds the banner beyond this call; another request replaces the reference.
  bannerView = s.ads().CreateBanner(s.settings().ads.bannerUnitId, AdSize::SmartBanner, AdPosition::Top);
  bannerView->LoadAd(s.settings().MakeAdRequest());
}

}  // namespace bv
