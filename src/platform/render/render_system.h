// Drawing a frame: the sky of the main camera, every world renderer by sorting order, then the
// overlays (the UI). A window backend calls DrawFrame after each engine frame; a headless run only
// draws when a screenshot is asked for.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/draw_target.h"
#include "platform/render/renderer.h"

namespace bv {

class RenderSystem : public EngineSystem {
 public:
  explicit RenderSystem(Engine& engine) : engine_(engine) {}

  // Draws the current state at the screen size into the software canvas.
  const Canvas& DrawFrame();
  // Draws the current state into another target (a window's GPU path); the caller sizes it.
  void DrawFrame(DrawTarget& target);
  const Canvas& canvas() const { return canvas_; }
  // Draws the current state and writes it as PNG; returns an error text or "".
  std::string Screenshot(const std::filesystem::path& path);

  // Drawn after the world, in the order added (the UI adds itself here). A target that keeps the
  // overlays' picture first gets every overlay's moving part (what follows the world), drawn as it
  // comes each frame below all of them; the overlay itself then leaves that part out.
  void AddOverlay(std::function<void(DrawTarget&)> draw, std::function<void(DrawTarget&)> moving = {}) {
    overlays_.push_back(std::move(draw));
    if (moving) moving_.push_back(std::move(moving));
  }
  uint64_t framesDrawn() const { return frames_; }

  // The static run: the bottom renderers in sorting order whose look (see Renderer2D::Look) has held
  // for kSettleFrames drawn frames, on objects nothing moves. Game code that knows more (physics
  // bodies) says which objects may move whatever their look so far.
  static constexpr int kSettleFrames = 10;
  void SetMayMove(std::function<bool(const GameObject&)> mayMove) { mayMove_ = std::move(mayMove); }
  // Off: every frame hands every renderer and overlay to the target afresh (the reference kept
  // pictures are checked against).
  void SetStaticLayers(bool on) { staticLayers_ = on; }
  // Of the last frame drawn into a target that keeps pictures, kept or not.
  size_t staticRunLength() const { return runLength_; }

  static RenderSystem* Of(Engine& e) { return e.GetSystem<RenderSystem>(); }

 private:
  struct Settle {
    uint64_t look = 0;
    int frames = 0;     // drawn frames the look has held
    uint64_t seen = 0;  // the last frame it was looked at
  };
  // The enabled renderers in drawing order.
  const std::vector<Renderer2D*>& SortedRenderers();
  // How many of the sorted renderers form the static run, and the key of its picture.
  size_t StaticRun(const std::vector<Renderer2D*>& list, uint64_t& key);
  Engine& engine_;
  Canvas canvas_;
  CanvasTarget canvasTarget_{canvas_};
  std::function<bool(const GameObject&)> mayMove_;
  // The enabled renderers as last found, those the sorted list was made from, and it; this frame's
  // orders and those the list was sorted by.
  std::vector<Renderer2D*> live_, sortedFrom_, sorted_;
  std::vector<const GameObject*> liveObjects_;  // of live_, asked for ahead without reading a renderer
  std::vector<int> orders_, sortedOrders_;
  uint64_t liveVersion_ = ~uint64_t{0};  // the engine's activity when live_ was found (none yet)
  std::unordered_map<const Renderer2D*, Settle> settle_;
  bool staticLayers_ = true;
  size_t runLength_ = 0;
  uint64_t looked_ = 0;  // frames whose renderers' looks were hashed
  std::vector<std::function<void(DrawTarget&)>> overlays_, moving_;
  uint64_t frames_ = 0;
};

// Registers the cameras and renderers and adds the render system.
void InstallRendering(Engine& engine);

}  // namespace bv
