/*
 * Carries ad events to the game and gives banner sizes. Emit posts each event to the engine with a
 * weak reference, so a queued event does not keep its ad alive.
 */
#include "platform/services/ads.h"

namespace bv {

void Ad::Emit(Event event, std::string reason, std::function<void()> apply) {
  std::weak_ptr<Ad> self = weak_from_this();
  engine_.Post([self, event, reason = std::move(reason), apply = std::move(apply)] {
    auto ad = self.lock();
    if (!ad || ad->destroyed_) return;
    // The state change comes first so that the handler already sees it, such as a loaded flag in
    // onLoaded.
    if (apply) apply();
    // Copies, so a handler may replace the handlers while it runs.
    AdEvents e = ad->events;
    switch (event) {
      case Event::Loaded:
        if (e.onLoaded) e.onLoaded();
        break;
      case Event::FailedToLoad:
        if (e.onFailedToLoad) e.onFailedToLoad(reason);
        break;
      case Event::Opened:
        if (e.onOpened) e.onOpened();
        break;
      case Event::Closed:
        if (e.onClosed) e.onClosed();
        break;
    }
  });
}

AdPixels BannerPixels(AdSize size, float screenWidth) {
  switch (size) {
    case AdSize::Banner:
      return {320, 50};
    case AdSize::LeaderBoard:
      return {728, 90};
    case AdSize::MediumRectangle:
      return {300, 250};
    case AdSize::SmartBanner:
      return {screenWidth, 50};
    case AdSize::IabBanner:
      return {468, 60};
  }
  // Reached only by a value outside the enum, which gets the Banner size.
  return {320, 50};
}

}  // namespace bv
