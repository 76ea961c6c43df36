/*
 * Simulates interstitials and banners without a network. The provider and its ads share one State,
 * which logs calls, holds back loads when automatic loading is off and knows which interstitial is
 * up. A load passes from LoadAd through StartLoad to CompleteLoad, whose result takes effect when
 * the posted event runs. Show then puts an interstitial into the state, Overlay reports its
 * countdown, and CloseOverlay takes it out and emits Closed.
 */
#include "platform/services/house_ads.h"

#include <algorithm>

namespace bv {

namespace {
class HouseInterstitial;
class HouseBanner;

// An ad whose load a test may hold back.
class Loadable {
 public:
  virtual ~Loadable() = default;
  // An empty reason means the load succeeded; any other text is the reason for its failure.
  virtual void CompleteLoad(const std::string& failReason) = 0;
};
}  // namespace

// The provider owns this state, while ads hold it weakly. Since showing owns an ad, a strong
// pointer back from the ad would form a cycle that keeps both alive.
struct HouseAds::State {
  explicit State(Engine& e, HouseAdContent c) : engine(e), content(std::move(c)) {}
  Engine& engine;
  HouseAdContent content;
  bool autoLoad = true;
  std::vector<AdCall> calls;
  // Weak, so a held load does not keep an ad alive that the game has dropped.
  std::vector<std::weak_ptr<Loadable>> waiting;
  std::shared_ptr<InterstitialAd> showing;  // kept alive while its overlay is up
  double shownAt = 0;
  std::vector<std::weak_ptr<HouseBanner>> banners;

  double Now() const { return engine.time().unscaledTime; }
  void Record(std::string what, const std::string& unit, std::vector<std::string> devices = {}) {
    constexpr size_t kMaxCalls = 4096;
    // At 4096 entries the oldest is dropped, so Count covers only the latest 4096 calls.
    if (calls.size() >= kMaxCalls) calls.erase(calls.begin());
    calls.push_back({std::move(what), unit, std::move(devices)});
  }
  void StartLoad(const std::shared_ptr<Loadable>& ad) {
    if (autoLoad)
      ad->CompleteLoad("");
    else
      waiting.push_back(ad);
  }
};

namespace {

// Loading as both kinds of house ad do it: recorded, then finished at once or held by a test.
template <class Ad>
class HouseAd : public Ad, public Loadable {
 public:
  template <class... A>
  explicit HouseAd(std::weak_ptr<HouseAds::State> s, A&&... args)
      : Ad(std::forward<A>(args)...), state_(std::move(s)) {}

  void LoadAd(const AdRequest& request) override {
    auto s = state_.lock();
    if (!s || this->destroyed_) return;
    s->Record("load", this->adUnitId_, request.testDevices);
    // shared_from_this gives a pointer to the Ad side. Loadable is a separate base of the same
    // object, so a dynamic cast is needed to cross over; the result shares ownership.
    s->StartLoad(std::dynamic_pointer_cast<Loadable>(this->shared_from_this()));
  }
  void CompleteLoad(const std::string& failReason) override {
    if (failReason.empty()) {
      // Capturing this is enough here, because Emit runs the change only while it holds the ad
      // locked. Until then loaded_ stays false, even with automatic loading.
      this->Emit(Ad::Event::Loaded, {}, [this] { loaded_ = true; });
    } else {
      this->Emit(Ad::Event::FailedToLoad, failReason);
    }
  }

 protected:
  std::weak_ptr<HouseAds::State> state_;
  bool loaded_ = false;
};

class HouseInterstitial : public HouseAd<InterstitialAd> {
 public:
  HouseInterstitial(Engine& e, std::string unit, std::weak_ptr<HouseAds::State> s)
      : HouseAd(std::move(s), e, std::move(unit)) {}

  bool IsLoaded() const override { return loaded_ && !destroyed_; }
  void Show() override {
    auto s = state_.lock();
    if (!s || destroyed_) return;
    // Recorded before the checks below, so a call that shows nothing is still counted.
    s->Record("show", adUnitId_);
    if (!loaded_) {
      LogDebug("ads: interstitial " + adUnitId_ + " shown before it loaded; nothing to show");
      return;
    }
    // Only one overlay can be up. This check comes before loaded_ is cleared, so the refused ad
    // stays loaded and can be shown later.
    if (s->showing) {
      LogDebug("ads: an interstitial is up already");
      return;
    }
    loaded_ = false;  // a shown interstitial is used up
    s->showing = std::static_pointer_cast<InterstitialAd>(shared_from_this());
    s->shownAt = s->Now();
    Emit(Event::Opened);
  }
  void Destroy() override {
    auto s = state_.lock();
    if (destroyed_) return;
    if (s) {
      s->Record("destroy", adUnitId_);
      // Destroying the ad on screen takes its overlay down without a Closed event; events still
      // queued for it are dropped by Emit.
      if (s->showing.get() == this) s->showing.reset();
    }
    destroyed_ = true;
    loaded_ = false;
  }
  void EmitClosed() { Emit(Event::Closed); }
};

class HouseBanner : public HouseAd<BannerAd> {
 public:
  HouseBanner(Engine& e, std::string unit, AdSize size, AdPosition pos, std::weak_ptr<HouseAds::State> s)
      : HouseAd(std::move(s), e, std::move(unit), size, pos) {}

  void Show() override { Set(true, "show-banner"); }
  void Hide() override { Set(false, "hide-banner"); }
  void Destroy() override {
    if (destroyed_) return;
    if (auto s = state_.lock()) s->Record("destroy", adUnitId_);
    destroyed_ = true;
  }
  // Show and Hide only set the wish, so a banner hidden before its load ends stays hidden once
  // loaded.
  bool visible() const { return shown_ && loaded_ && !destroyed_; }

 private:
  void Set(bool shown, const char* what) {
    if (destroyed_) return;
    if (auto s = state_.lock()) s->Record(what, adUnitId_);
    shown_ = shown;
  }
  bool shown_ = true;  // a banner appears once loaded unless it was hidden
};

}  // namespace

HouseAds::HouseAds(Engine& engine, HouseAdContent content)
    : state_(std::make_shared<State>(engine, std::move(content))) {}
HouseAds::~HouseAds() = default;

std::shared_ptr<InterstitialAd> HouseAds::CreateInterstitial(std::string adUnitId) {
  state_->Record("create-interstitial", adUnitId);
  return std::make_shared<HouseInterstitial>(state_->engine, std::move(adUnitId), state_);
}

std::shared_ptr<BannerAd> HouseAds::CreateBanner(std::string adUnitId, AdSize size, AdPosition position) {
  state_->Record("create-banner", adUnitId);
  auto b = std::make_shared<HouseBanner>(state_->engine, std::move(adUnitId), size, position, state_);
  auto& list = state_->banners;
  // Entries of banners that no longer exist are removed here, which keeps the list from growing
  // with each banner created.
  list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }), list.end());
  list.push_back(b);
  return b;
}

AdOverlayView HouseAds::Overlay() const {
  AdOverlayView v;
  // The default view is not closable, so CloseOverlay also refuses when nothing is up.
  if (!state_->showing) return v;
  v.visible = true;
  float elapsed = static_cast<float>(state_->Now() - state_->shownAt);
  // With a closeDelay of 2 and 1.5 seconds elapsed, 0.5 is left; after 3 seconds the result is
  // held at 0 and the overlay is closable.
  v.timeLeft = std::max(0.0f, state_->content.closeDelay - elapsed);
  v.closable = v.timeLeft <= 0;
  v.title = state_->content.title;
  v.text = state_->content.text;
  v.adUnitId = state_->showing->adUnitId();
  return v;
}

bool HouseAds::CloseOverlay() {
  if (!Overlay().closable) return false;
  auto ad = std::move(state_->showing);
  state_->showing.reset();
  // The cast holds because only HouseInterstitial::Show fills showing. The slot is already empty,
  // so another interstitial can be shown from the Closed handler.
  static_cast<HouseInterstitial&>(*ad).EmitClosed();
  return true;
}

std::vector<BannerStripView> HouseAds::Banners() const {
  std::vector<BannerStripView> out;
  for (auto& w : state_->banners)
    if (auto b = w.lock())
      if (b->visible()) out.push_back({b->size(), b->position(), state_->content.bannerText, b->adUnitId()});
  return out;
}

RecordingAds::RecordingAds(Engine& engine, HouseAdContent content) : HouseAds(engine, std::move(content)) {}

const std::vector<AdCall>& RecordingAds::calls() const { return state_->calls; }

size_t RecordingAds::Count(std::string_view what) const {
  return static_cast<size_t>(std::count_if(state_->calls.begin(), state_->calls.end(),
                                           [&](const AdCall& c) { return c.what == what; }));
}

// Affects later loads only; those already waiting stay there until FinishLoads.
void RecordingAds::SetAutoLoad(bool on) { state_->autoLoad = on; }

void RecordingAds::FinishLoads(const std::string& failReason) {
  // The list is emptied first, so each held load ends once and later ones wait for the next call.
  auto waiting = std::move(state_->waiting);
  state_->waiting.clear();
  for (auto& w : waiting)
    if (auto ad = w.lock()) ad->CompleteLoad(failReason);
}

}  // namespace bv
