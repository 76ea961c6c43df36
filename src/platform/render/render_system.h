// Drawing a frame: the sky of the main camera, every world renderer by sorting order, then the
// overlays (the UI). A window backend calls DrawFrame after each engine frame; a headless run only
// draws when a screenshot is asked for.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/draw_target.h"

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

  // Drawn after the world, in the order added (the UI adds itself here).
  void AddOverlay(std::function<void(DrawTarget&)> draw) { overlays_.push_back(std::move(draw)); }
  uint64_t framesDrawn() const { return frames_; }

  static RenderSystem* Of(Engine& e) { return e.GetSystem<RenderSystem>(); }

 private:
  Engine& engine_;
  Canvas canvas_;
  CanvasTarget canvasTarget_{canvas_};
  std::vector<std::function<void(DrawTarget&)>> overlays_;
  uint64_t frames_ = 0;
};

// Registers the cameras and renderers and adds the render system.
void InstallRendering(Engine& engine);

}  // namespace bv
