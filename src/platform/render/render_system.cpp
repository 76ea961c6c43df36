#include "platform/render/render_system.h"

#include <algorithm>

#include "platform/render/body.h"
#include "platform/render/camera.h"
#include "platform/render/line.h"
#include "platform/render/particles.h"
#include "platform/render/png.h"
#include "platform/render/screen.h"
#include "platform/render/sprite.h"

namespace bv {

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
    target.VerticalGradient(cam->backgroundColor, cam->backgroundBottom);
    std::vector<Renderer2D*> list;
    for (Renderer2D* r : engine_.FindObjectsOfType<Renderer2D>())
      if (r->enabled()) list.push_back(r);
    std::stable_sort(list.begin(), list.end(),
                     [](Renderer2D* a, Renderer2D* b) { return a->sortingOrder < b->sortingOrder; });
    DrawContext ctx{target, *cam, cam->WorldToCanvas(), cam->pixelsPerUnit(), engine_.time().unscaledTime};
    for (Renderer2D* r : list) r->Draw(ctx);
  }
  for (auto& o : overlays_) o(target);
  ++frames_;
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
