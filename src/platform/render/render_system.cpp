#include "platform/render/render_system.h"

#include <algorithm>

#include "platform/anim/animator.h"
#include "platform/render/body.h"
#include "platform/render/camera.h"
#include "platform/render/line.h"
#include "platform/render/particles.h"
#include "platform/render/png.h"
#include "platform/render/screen.h"
#include "platform/render/sprite.h"

namespace bv {

namespace {

// Renderers lie all over the heap; asking for the next few while one draws overlaps the misses.
constexpr size_t kAhead = 4;
void PrefetchRenderer(const Renderer2D* r) {
  PrefetchBytes(r, 256);
  // Its place is made through its parents (a fighter's limbs).
  if (const Transform* up = r->transform().parent()) PrefetchBytes(up, 128);
}

}  // namespace

const Canvas& RenderSystem::DrawFrame() {
  EngineScope scope(engine_);
  int w = Screen::width(), h = Screen::height();
  if (canvas_.width() != w || canvas_.height() != h) canvas_.Resize(w, h);
  canvas_.BeginFrame();
  DrawFrame(canvasTarget_);
  return canvas_;
}

void RenderSystem::DrawFrame(DrawTarget& target) {
  EngineScope scope(engine_);
  Camera* cam = Camera::main();
  if (!cam) {
    target.Clear({0.08f, 0.09f, 0.12f, 1});
  } else {
    const std::vector<Renderer2D*>& list = SortedRenderers();
    DrawContext ctx{target, *cam, cam->WorldToCanvas(), cam->pixelsPerUnit(), engine_.time().unscaledTime,
                    {}};
    uint64_t key = 0;
    size_t run = target.KeepsPictures() ? StaticRun(list, key) : 0;
    if (run > 0) {
      // The zoom and the target's size belong to the picture too.
      LookHash h;
      h.Mix(key);
      h.Add(ctx.pixelsPerUnit);
      h.Mix(static_cast<uint64_t>(target.width()) << 32 | static_cast<uint32_t>(target.height()));
      target.StaticRun(cam->backgroundColor, cam->backgroundBottom, ctx.worldToCanvas, h.value,
                       [&](DrawTarget& t, const Affine2& worldToTarget) {
                         DrawContext c{t, *cam, worldToTarget, ctx.pixelsPerUnit, ctx.time, {}};
                         for (size_t i = 0; i < run; ++i) list[i]->Draw(c);
                       });
    } else {
      target.VerticalGradient(cam->backgroundColor, cam->backgroundBottom);
    }
    for (size_t i = run; i < list.size(); ++i) {
      if (i + kAhead < list.size()) PrefetchRenderer(list[i + kAhead]);
      list[i]->Draw(ctx);
    }
  }
  auto overlays = [this](DrawTarget& t) {
    for (auto& o : overlays_) o(t);
  };
  if (!staticLayers_ || !target.KeepsPictures())
    overlays(target);
  else if (!overlays_.empty()) {
    for (auto& m : moving_) m(target);
    target.Overlays(overlays);
  }
  ++frames_;
}

const std::vector<Renderer2D*>& RenderSystem::SortedRenderers() {
  // Which renderers draw changes only with the engine's activity (finding them reads every object);
  // their orders may change at any time.
  bool found = liveVersion_ != engine_.activityVersion();
  if (found) {
    engine_.FindObjectsOfType(live_);
    std::erase_if(live_, [](Renderer2D* r) { return !r->enabled(); });
    liveObjects_.clear();
    for (Renderer2D* r : live_) liveObjects_.push_back(&r->gameObject());
    liveVersion_ = engine_.activityVersion();
  }
  // Asking ahead for each renderer and its object also brings in what the frame then draws from,
  // many misses at once.
  constexpr size_t kAhead = 8;
  orders_.resize(live_.size());
  for (size_t i = 0, n = live_.size(); i < n; ++i) {
    if (i + kAhead < n) {
      PrefetchBytes(live_[i + kAhead], 128);
      liveObjects_[i + kAhead]->Prefetch();
    }
    orders_[i] = live_[i]->sortingOrder;
  }
  // Most frames draw the renderers of the frame before in the same orders.
  if ((!found || live_ == sortedFrom_) && orders_ == sortedOrders_) return sorted_;
  sortedFrom_ = live_;
  std::swap(orders_, sortedOrders_);
  sorted_ = live_;
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [](Renderer2D* a, Renderer2D* b) { return a->sortingOrder < b->sortingOrder; });
  return sorted_;
}

size_t RenderSystem::StaticRun(const std::vector<Renderer2D*>& list, uint64_t& key) {
  // Every renderer that could join is checked each frame, so a change shows at once. Frames are
  // counted here: those drawn into a target that keeps nothing (the canvas) look at no renderer.
  uint64_t frame = ++looked_;
  size_t run = 0;
  bool open = true;
  LookHash all;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i + kAhead < list.size()) PrefetchRenderer(list[i + kAhead]);
    Renderer2D* r = list[i];
    LookHash h;
    const GameObject& g = r->gameObject();
    if (!r->Look(h) || g.GetComponentInParent<Animator>() || (mayMove_ && mayMove_(g))) break;
    Settle& s = settle_[r];
    if (s.seen + 1 != frame || s.look != h.value) s.frames = 0;
    s.look = h.value;
    s.seen = frame;
    if (s.frames < kSettleFrames) ++s.frames;
    if (open && s.frames >= kSettleFrames) {
      ++run;
      all.Mix(h.value);
    } else {
      open = false;
    }
  }
  std::erase_if(settle_, [&](const auto& e) { return e.second.seen != frame; });
  runLength_ = run;
  key = all.value ^ run;
  return staticLayers_ ? run : 0;
}

std::string RenderSystem::Screenshot(const std::filesystem::path& path) {
  DrawFrame();
  return WritePng(path, canvas_);
}

void InstallRendering(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<Camera>();
  r.Register<CameraFollow2D>();
  r.Register<SpriteRenderer>();
  r.Register<LineRenderer>();
  r.Register<BodyRenderer>();
  r.Register<ParticleSystem>();
  if (!engine.GetSystem<RenderSystem>()) engine.AddSystem(std::make_unique<RenderSystem>(engine));
}

}  // namespace bv
