// Drawing Level1 in a full room: 5 fighters (each just hit, its damage number up), a death burst,
// four kill feed lines, 200 projectiles, 500 particles and the match HUD, in the software canvas and through
// the offscreen video driver (goal: at most 1.5 ms of CPU a frame), and the CPU side of the GPU path:
// tessellation and submission (goal: at most 0.5 ms a frame).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "full_room.h"
#include "match/kill_feed.h"
#include "match/quick_start.h"
#include "platform/core/engine.h"
#include "platform/net/client.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/sdl_window.h"
#include "player/fighter_look.h"
#include "player/player_controller.h"

namespace {

using nlohmann::json;

// The full room plus the feedback of a busy moment: every fighter hit, one burst, the feed full.
struct Bench : bv::bench::FullRoom {
  Bench() : FullRoom("draw") {
    if (!ok) return;
    ok = false;
    engine->Frame(1.0f / 60);
    const bv::Vec3 at = me->transform().position();
    bv::NetworkClient& net = bv::NetworkClient::Of(*engine);
    for (auto* look : engine->FindObjectsOfType<bv::FighterLook>()) look->Hurt(2);
    if (bv::GameObject* pieces = engine->Instantiate("pointCollect", at + bv::Vec3{2, 1, 0}))
      if (auto* look = me->GetComponent<bv::FighterLook>()) look->ColourPieces(*pieces);
    if (bv::KillFeed* feed = bv::KillFeed::Instance())
      for (int i = 0; i < 4; ++i) feed->Add(net.localPlayer(), net.localPlayer());
    engine->Frame(1.0f / 60);
    ok = bv::PlayerController::LocalPlayerInstance() != nullptr;
  }
};

void Counters(benchmark::State& state, bv::Engine& e) {
  state.counters["fighters"] = static_cast<double>(e.FindObjectsOfType<bv::PlayerController>().size());
  state.counters["projectiles"] = static_cast<double>(e.FindGameObjectsWithTag("BulletStatic").size());
}

void BM_DrawFrame(benchmark::State& state) {
  Bench b;
  if (!b.ok) return state.SkipWithError("Level1 did not start");
  bv::RenderSystem* rs = bv::RenderSystem::Of(*b.engine);
  for (auto _ : state) benchmark::DoNotOptimize(rs->DrawFrame().pixels());
  Counters(state, *b.engine);
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

// The camera moves every frame (a running fighter): the world's fills cannot repeat, only the HUD's.
void BM_DrawFrameCameraMoving(benchmark::State& state) {
  Bench b;
  if (!b.ok) return state.SkipWithError("Level1 did not start");
  bv::RenderSystem* rs = bv::RenderSystem::Of(*b.engine);
  bv::Camera* cam = bv::Camera::main();
  if (!cam) return state.SkipWithError("no camera");
  float dx = 0.013f;
  for (auto _ : state) {
    bv::Vec3 p = cam->transform().position();
    if (std::fabs(p.x) > 3) dx = -dx;
    cam->transform().SetPosition(p + bv::Vec3{dx, 0, 0});
    benchmark::DoNotOptimize(rs->DrawFrame().pixels());
  }
  Counters(state, *b.engine);
}
BENCHMARK(BM_DrawFrameCameraMoving)->Unit(benchmark::kMillisecond);

void BM_DrawAndPresentOffscreen(benchmark::State& state) {
  Bench b;
  if (!b.ok) return state.SkipWithError("Level1 did not start");
  bv::SdlWindow window(*b.engine);
  bv::WindowConfig wc;
  wc.vsync = false;
  if (std::string err = window.Open(wc); !err.empty()) {
    state.SkipWithError(err.c_str());
    return;
  }
  for (auto _ : state) window.DrawAndPresent();
  Counters(state, *b.engine);
}
BENCHMARK(BM_DrawAndPresentOffscreen)->Unit(benchmark::kMillisecond);

// Opens the window on the GPU path without vsync; false (the benchmark skipped) when there is none.
bool OpenGpuWindow(benchmark::State& state, bv::SdlWindow& window) {
  bv::WindowConfig wc;
  wc.vsync = false;
  wc.renderer = bv::RendererChoice::Gpu;
  if (std::string err = window.Open(wc); !err.empty() || !window.gpu()) {
    state.SkipWithError(err.empty() ? "no GPU path" : err.c_str());
    return false;
  }
  return true;
}

// The steady state of a match on the GPU path: what stands still has settled into its kept textures.
void Settle(bv::SdlWindow& window) {
  for (int i = 0; i <= bv::RenderSystem::kSettleFrames; ++i) window.DrawAndPresent();
}

// One frame into the batch; not inlined, so a profiler can collect exactly this
// (valgrind --tool=callgrind --toggle-collect='*TessellateFrame*').
__attribute__((noinline)) void TessellateFrame(bv::SdlGeometryTarget& target, bv::RenderSystem& rs) {
  target.Begin();
  rs.DrawFrame(target);
}

// The timed part of a frame on the GPU path, not inlined so a profiler can collect exactly it; returns
// when the drawing ended and the submission began.
__attribute__((noinline)) std::chrono::steady_clock::time_point DrawAndSubmit(bv::SdlGeometryTarget& target,
                                                                              bv::RenderSystem& rs) {
  TessellateFrame(target, rs);
  auto drawn = std::chrono::steady_clock::now();
  target.Submit();
  return drawn;
}

// The GPU path's own work: the frame tessellated into triangles and handed to the renderer, which
// queues it. SDL's software renderer stands in for the GPU; its rasterising at the present is the
// GPU's work and is not timed. With a step, the camera moves that far each frame (as in
// BM_DrawFrameCameraMoving): the kept world is laid between pixels and drawn again at the margin.
// In the game's order a frame of logic runs between the present and the draw, as the game's loop
// does (untimed; no time passes in it, so the busy moment holds); otherwise the draw follows the
// present at once, the coldest the caches get.
void GpuPathCpuSide(benchmark::State& state, float step, bool gameOrder = false) {
  Bench b;
  if (!b.ok) return state.SkipWithError("Level1 did not start");
  bv::SdlWindow window(*b.engine);
  if (!OpenGpuWindow(state, window)) return;
  bv::RenderSystem* rs = bv::RenderSystem::Of(*b.engine);
  bv::SdlGeometryTarget& target = *window.geometry();
  bv::Camera* cam = bv::Camera::main();
  if (!cam) return state.SkipWithError("no camera");
  Settle(window);
  double submit = 0, drawn = 0;
  float dx = step;
  for (auto _ : state) {
    if (step != 0) {
      bv::Vec3 p = cam->transform().position();
      if (std::fabs(p.x) > 3 && p.x * dx > 0) dx = -dx;
      cam->transform().SetPosition(p + bv::Vec3{dx, 0, 0});
    }
    auto t0 = std::chrono::steady_clock::now();
    auto tm = DrawAndSubmit(target, *rs);
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    submit += std::chrono::duration<double>(t1 - tm).count();
    drawn += std::chrono::duration<double>(tm - t0).count();
    SDL_RenderPresent(window.renderer());
    if (gameOrder) b.engine->Frame(0);
  }
  Counters(state, *b.engine);
  state.counters["vertices"] = static_cast<double>(target.batch().vertices().size());
  state.counters["triangles"] = static_cast<double>(target.batch().indices().size() / 3);
  state.counters["calls"] = target.geometryCalls();
  state.counters["submit_ms"] = submit * 1e3 / static_cast<double>(state.iterations());
  state.counters["draw_ms"] = drawn * 1e3 / static_cast<double>(state.iterations());
  state.counters["layers"] = static_cast<double>(target.batch().layers());
  state.counters["static_run"] = static_cast<double>(rs->staticRunLength());
  state.counters["static_draws"] = static_cast<double>(target.staticDraws());
  state.counters["overlay_draws"] = static_cast<double>(target.overlayDraws());
}
void BM_GpuPathCpuSide(benchmark::State& state) { GpuPathCpuSide(state, 0); }
BENCHMARK(BM_GpuPathCpuSide)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_GpuPathCpuSideCameraMoving(benchmark::State& state) { GpuPathCpuSide(state, 0.013f); }
BENCHMARK(BM_GpuPathCpuSideCameraMoving)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_GpuPathCpuSideInGameOrder(benchmark::State& state) { GpuPathCpuSide(state, 0, true); }
BENCHMARK(BM_GpuPathCpuSideInGameOrder)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the game itself spends handing a frame to any target (layout, outlines, text lookups): a
// target that draws nothing.
class NullTarget : public bv::DrawTarget {
 public:
  int width() const override { return 1136; }
  int height() const override { return 640; }
  void Clear(bv::Color) override {}
  void VerticalGradient(bv::Color, bv::Color) override {}
  void Fill(const std::vector<bv::Contour>& c, bv::Color) override { n += c.size(); }
  void Fill(const bv::Contour&, bv::Color) override { ++n; }
  void BlendMask(const std::shared_ptr<const bv::AlphaMask>&, int, int, bv::Color) override { ++n; }
  size_t n = 0;
};

void BM_DrawCallsOnly(benchmark::State& state) {
  Bench b;
  if (!b.ok) return state.SkipWithError("Level1 did not start");
  bv::RenderSystem* rs = bv::RenderSystem::Of(*b.engine);
  rs->DrawFrame();  // the screen size
  NullTarget target;
  for (auto _ : state) {
    target.n = 0;
    rs->DrawFrame(target);
  }
  state.counters["contours"] = static_cast<double>(target.n);
}
BENCHMARK(BM_DrawCallsOnly)->Unit(benchmark::kMillisecond);

// Tessellation alone (the part that does not depend on the renderer). With a sweep, the caches
// are flushed before each frame (untimed), as a present does: what is left is the frame's misses.
void GpuPathTessellate(benchmark::State& state, size_t sweepBytes) {
  Bench b;
  if (!b.ok) return state.SkipWithError("Level1 did not start");
  bv::SdlWindow window(*b.engine);
  if (!OpenGpuWindow(state, window)) return;
  bv::RenderSystem* rs = bv::RenderSystem::Of(*b.engine);
  bv::SdlGeometryTarget& target = *window.geometry();
  Settle(window);
  std::vector<char> sweep(sweepBytes);
  for (auto _ : state) {
    if (!sweep.empty()) {
      state.PauseTiming();
      for (size_t i = 0; i < sweep.size(); i += 64) ++sweep[i];
      benchmark::ClobberMemory();
      state.ResumeTiming();
    }
    TessellateFrame(target, *rs);
    benchmark::DoNotOptimize(target.batch().vertices().data());
  }
  state.counters["static_draws"] = static_cast<double>(target.staticDraws());
}
void BM_GpuPathTessellate(benchmark::State& state) { GpuPathTessellate(state, 0); }
BENCHMARK(BM_GpuPathTessellate)->Unit(benchmark::kMillisecond);
void BM_GpuPathTessellateColdCache(benchmark::State& state) { GpuPathTessellate(state, 64u << 20); }
BENCHMARK(BM_GpuPathTessellateColdCache)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
