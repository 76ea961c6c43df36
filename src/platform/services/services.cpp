/*
 * Creates the outside services on demand and puts banners, the house advertisement and toasts on
 * the screen. The accessors build a desktop default when nothing has been set, and BeginFrame
 * connects drawing and input blocking as soon as the render and UI systems exist. Drawing and hit
 * testing use the same two layout functions, so the areas that react are the areas shown. Drawing
 * and blocking look at services that already exist and do not create them.
 */
#include "platform/services/services.h"

#include <cmath>

#include "platform/render/render_system.h"
#include "platform/render/screen.h"
#include "platform/render/text.h"
#include "platform/services/notify.h"
#include "platform/ui/ui_system.h"

namespace bv {

Services::Services(Engine& engine) : engine_(engine) {
  // Order matters: values from the second file win. Without a persistent data path an empty path
  // is passed, which the loader skips.
  settings_ = LoadServiceSettings(
      {engine.content().dir() / "services.json", engine.persistentDataPath().empty()
                                                     ? std::filesystem::path()
                                                     : engine.persistentDataPath() / "services.json"});
}

Services::~Services() = default;

Services& Services::Of(Engine& engine) {
  // At most one instance is added through here, because an existing one is returned first.
  if (auto* s = Find(engine)) return *s;
  return engine.AddSystem(std::make_unique<Services>(engine));
}

void InstallServices(Engine& engine) { Services::Of(engine); }

AdProvider& Services::ads() {
  if (!ads_) ads_ = std::make_unique<HouseAds>(engine_, settings_.houseAd);
  return *ads_;
}

// Null before the first ads() call as well as with another kind of provider, so callers must check
// the result.
HouseAds* Services::houseAds() { return dynamic_cast<HouseAds*>(ads_.get()); }

HttpClient& Services::http() {
  if (!http_) http_ = std::make_unique<HttpClient>(engine_, settings_.http);
  return *http_;
}

void Services::SetHttpOptions(const HttpOptions& o) {
  // The options are stored first so that the next http() call builds its client from them.
  // References obtained from http() earlier are invalid after this.
  settings_.http = o;
  http_.reset();  // joins the old workers; the next request starts new ones
}

ShareSheet& Services::share() {
  if (!share_) {
    // The toaster is looked up through the callback when it is needed, so one installed later by
    // SetToaster is used; a stored pointer would be left dangling by the swap.
    auto d = std::make_unique<DesktopShare>([this] { return &toast(); });
    // The clipboard writer may have been set before the sheet existed, so it is handed over at
    // creation.
    d->SetClipboard(clipboard_);
    share_ = std::move(d);
  }
  return *share_;
}

void Services::SetClipboard(ClipboardWriter writer) {
  clipboard_ = std::move(writer);
  // Updates a desktop sheet that already exists; without one, or with another kind of sheet, the
  // writer is just kept for share() to use.
  if (auto* d = dynamic_cast<DesktopShare*>(share_.get())) d->SetClipboard(clipboard_);
}

UrlOpener& Services::urls() {
  if (!urls_) urls_ = std::make_unique<DesktopUrlOpener>();
  return *urls_;
}

Toaster& Services::toast() {
  if (!toast_) toast_ = std::make_unique<DesktopToaster>(engine_);
  return *toast_;
}

PushService& Services::push() {
  if (!push_) {
    auto local = std::make_unique<LocalPush>(engine_);
    // The lambda owns its notifier and is mutable because Show is not const. A false result makes
    // LocalPush write the text to the log.
    local->SetNotifier([desktop = DesktopNotifier()](const PushNotification& n) mutable {
      return desktop.Show(n.title, n.body);
    });
    push_ = std::move(local);
  }
  return *push_;
}

// ---- the overlay on a window ----

OverlayLayout LayoutOverlay(float w, float h) {
  // On a 1000 x 600 screen the panel is 800 x 420 at (100, 90). The close button is 140 x 48 at
  // (748, 102), 12 pixels in from the panel's top right corner. The minimum of 120 x 40 keeps it
  // usable on small screens.
  OverlayLayout l{};
  l.panelW = w * 0.8f;
  l.panelH = h * 0.7f;
  l.panelX = (w - l.panelW) / 2;
  l.panelY = (h - l.panelH) / 2;
  l.closeW = std::max(120.0f, w * 0.14f);
  l.closeH = std::max(40.0f, h * 0.08f);
  l.closeX = l.panelX + l.panelW - l.closeW - 12;
  l.closeY = l.panelY + 12;
  return l;
}

StripRect LayoutBanner(AdSize size, AdPosition position, float w, float h) {
  AdPixels px = BannerPixels(size, w);
  // A strip never exceeds the screen, so the offsets below cannot turn negative. The start values
  // mean centred at the top, and each case changes only what differs: a 400 x 60 strip at Bottom
  // on a 1000 x 600 screen lands at (300, 540).
  float bw = std::min(px.width, w), bh = std::min(px.height, h);
  float x = (w - bw) / 2, y = 0;
  switch (position) {
    case AdPosition::Top:
      break;
    case AdPosition::Bottom:
      y = h - bh;
      break;
    case AdPosition::TopLeft:
      x = 0;
      break;
    case AdPosition::TopRight:
      x = w - bw;
      break;
    case AdPosition::BottomLeft:
      x = 0;
      y = h - bh;
      break;
    case AdPosition::BottomRight:
      x = w - bw;
      y = h - bh;
      break;
    case AdPosition::Center:
      y = (h - bh) / 2;
      break;
  }
  return {x, y, bw, bh};
}

// The house advertisement as the UI sees it: the overlay covers the screen and its close button
// is a button (pressed and released on it); banners cover their strips.
class Services::AdBlocker : public ScreenBlocker {
 public:
  explicit AdBlocker(Services& s) : services_(s) {}
  bool Modal() const override {
    // Looked up on each query, since the provider can be swapped while the blocker stays
    // registered with the UI.
    HouseAds* house = services_.houseAds();
    return house && house->Overlay().visible;
  }
  bool Covers(Vec2 screen) const override {
    HouseAds* house = services_.houseAds();
    if (!house) return false;
    if (house->Overlay().visible) return true;
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Pointer positions count upwards from the bottom edge but the layouts count downwards from
    // the top, so y is flipped: 590 on a screen 600 high becomes 10.
    float top = h - screen.y;
    for (const BannerStripView& b : house->Banners()) {
      StripRect r = LayoutBanner(b.size, b.position, w, h);
      if (screen.x >= r.x && screen.x <= r.x + r.w && top >= r.y && top <= r.y + r.h) return true;
    }
    return false;
  }
  void OnPointerDown(Vec2 screen) override { downOnClose_ = OnClose(screen); }
  void OnPointerUp(Vec2 screen, bool inside) override {
    // Closing needs both the press and the release on the button, so dragging onto it or off it
    // does nothing. The flag is cleared either way, so an old press cannot count for a later
    // release.
    bool close = downOnClose_ && inside && OnClose(screen);
    downOnClose_ = false;
    // The pointer needs no check here: OnClose is true only when a house advertisement exists and
    // its overlay is visible.
    if (close) services_.houseAds()->CloseOverlay();  // refused while the delay runs
  }

 private:
  bool OnClose(Vec2 screen) const {
    HouseAds* house = services_.houseAds();
    if (!house || !house->Overlay().visible) return false;
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    OverlayLayout l = LayoutOverlay(w, h);
    float top = h - screen.y;
    return screen.x >= l.closeX && screen.x <= l.closeX + l.closeW && top >= l.closeY &&
           top <= l.closeY + l.closeH;
  }
  Services& services_;
  bool downOnClose_ = false;
};

void Services::BeginFrame() {
  // The render system may not exist in the first frames, so this is tried each frame until it
  // does. The flag then keeps the overlay from being added, and drawn, more than once.
  if (!drawHooked_) {
    if (auto* rs = RenderSystem::Of(engine_)) {
      drawHooked_ = true;
      rs->AddOverlay([this](DrawTarget& c) { Draw(c); });
    }
  }
  // The same pattern for the UI, with the blocker pointer itself as the flag.
  if (!blocker_) {
    if (UISystem* ui = UISystem::Of(engine_)) {
      blocker_ = std::make_shared<AdBlocker>(*this);
      ui->AddBlocker(blocker_);
    }
  }
  HouseAds* house = houseAds();
  // Raw: the overlay holds the input capture, so only it sees the key.
  if (house && house->Overlay().closable && engine_.input().RawKeyUp("Escape")) house->CloseOverlay();
}

namespace {

void FillRect(DrawTarget& c, float x, float y, float w, float h, Color color, float radius = 0) {
  Affine2 id = Affine2::Translate({0, 0});
  if (radius > 0)
    c.Fill(Canvas::RoundedRect(id, {x, y}, {x + w, y + h}, radius), color);
  else
    c.Fill(Canvas::Rect(id, {x, y}, {x + w, y + h}), color);
}

// Centred in the box; wraps to its width.
void DrawText(DrawTarget& c, const std::string& text, float x, float y, float w, float h, int size,
              Color color) {
  if (text.empty()) return;
  TextStyle style;
  style.pixelSize = size;
  style.wrapWidth = static_cast<int>(w);
  style.align = TextAlign::Center;
  auto mask = Fonts().Render(text, style);
  if (!mask) return;
  // Centres the finished mask by its real size: a mask 150 wide in a box 200 wide at x 100 starts
  // at 125. A mask larger than the box sticks out equally on both sides.
  int mx = static_cast<int>(std::lround(x + (w - static_cast<float>(mask->width)) / 2));
  int my = static_cast<int>(std::lround(y + (h - static_cast<float>(mask->height)) / 2));
  c.BlendMask(mask, mx, my, color);
}

}  // namespace

void Services::Draw(DrawTarget& c) {
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  if (HouseAds* house = houseAds()) {
    // Later drawing covers earlier drawing: banners come first, the overlay's dark sheet dims
    // them, and a toast ends up on top of both.
    for (const BannerStripView& b : house->Banners()) {
      StripRect r = LayoutBanner(b.size, b.position, w, h);
      FillRect(c, r.x, r.y, r.w, r.h, {0.95f, 0.75f, 0.1f, 0.95f});
      DrawText(c, b.text, r.x, r.y, r.w, r.h, static_cast<int>(r.h * 0.45f), {0.1f, 0.1f, 0.1f, 1});
    }
    AdOverlayView v = house->Overlay();
    if (v.visible) {
      OverlayLayout l = LayoutOverlay(w, h);
      FillRect(c, 0, 0, w, h, {0, 0, 0, 0.8f});
      FillRect(c, l.panelX, l.panelY, l.panelW, l.panelH, {0.12f, 0.14f, 0.22f, 1}, 18);
      DrawText(c, v.title, l.panelX, l.panelY + l.panelH * 0.2f, l.panelW, l.panelH * 0.25f,
               static_cast<int>(h * 0.1f), {1, 0.85f, 0.2f, 1});
      DrawText(c, v.text, l.panelX + 40, l.panelY + l.panelH * 0.45f, l.panelW - 80, l.panelH * 0.4f,
               static_cast<int>(h * 0.045f), {1, 1, 1, 1});
      // Rounding up shows 2.3 seconds as 3, so the label does not read 0 while some time is left.
      std::string label =
          v.closable ? "Close" : "Close in " + std::to_string(static_cast<int>(std::ceil(v.timeLeft)));
      FillRect(c, l.closeX, l.closeY, l.closeW, l.closeH,
               v.closable ? Color{0.85f, 0.2f, 0.2f, 1} : Color{0.35f, 0.35f, 0.4f, 1}, 8);
      DrawText(c, label, l.closeX, l.closeY, l.closeW, l.closeH, static_cast<int>(l.closeH * 0.5f),
               {1, 1, 1, 1});
    }
  }
  // Uses the member and not toast(), which would create a toaster merely by drawing.
  if (toast_) {
    if (auto t = toast_->Current()) {
      // The width is estimated from the number of bytes in the text, not measured. At 1000 x 600,
      // 20 bytes give 40 + 20 * 12 = 280 pixels, with 700 as the limit; the box is 48 high and its
      // lower edge sits at 510.
      float tw = std::min(w * 0.7f, 40.0f + static_cast<float>(t->text.size()) * h * 0.02f), th = h * 0.08f;
      float x = (w - tw) / 2, y = h * 0.85f - th;
      FillRect(c, x, y, tw, th, {0.2f, 0.2f, 0.2f, 0.9f}, th / 2);
      DrawText(c, t->text, x, y, tw, th, static_cast<int>(th * 0.45f), {1, 1, 1, 1});
    }
  }
}

}  // namespace bv
