// Drawing Level1 in a full room as bench/draw.cpp does (5 fighters, 200 projectiles, 500 particles,
// the HUD), with every projectile dressed in skill 5's look: a trail of bubbles each (a round
// picture gets no halo). Goal: within 2 ms of CPU a frame in the software canvas.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "combat/skill_fx.h"
#include "full_room.h"
#include "match/quick_start.h"
#include "platform/core/engine.h"
#include "platform/net/client.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/render_system.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/sdl_window.h"
#include "player/player_controller.h"

namespace {

using nlohmann::json;

// The full room with skill 5's look on every projectile (they stand still here, so the trails stay
// in view).
struct Bench : bv::bench::FullRoom {
  Bench() : FullRoom("draw_skill_fx") {
    if (!ok) return;
    ok = false;
    const bv::SkillFxTable* table = bv::SkillFxTable::Of(*engine);
    const bv::SkillFxLook* look = table ? table->ForSkill(5) : nullptr;
    if (!look) return;
    for (auto* go : engine->FindGameObjectsWithTag("BulletStatic"))
      bv::DressSkillCopy(*engine, *look, *go, 1);
    for (int f = 0; f < 30; ++f) engine->Frame(1.0f / 60);
    ok = bv::PlayerController::LocalPlayerInstance() != nullptr;
  }
};

void Counters(benchmark::State& state, bv::Engine& e) {
  state.counters["fighters"] = static_cast<double>(e.FindObjectsOfType<bv::PlayerController>().size());
  state.counters["projectiles"] = static_cast<double>(e.FindGameObjectsWithTag("BulletStatic").size());
  int particles = 0;
  for (auto* p : e.FindObjectsOfType<bv::ParticleSystem>()) particles += p->particleCount();
  state.counters["particles"] = particles;
}

void BM_DrawFrameSkillFx(benchmark::State& state) {
  Bench b;
  if (!b.ok) return state.SkipWithError("Level1 did not start");
  bv::RenderSystem* rs = bv::RenderSystem::Of(*b.engine);
  for (auto _ : state) benchmark::DoNotOptimize(rs->DrawFrame().pixels());
  Counters(state, *b.engine);
}
BENCHMARK(BM_DrawFrameSkillFx)->Unit(benchmark::kMillisecond);

// The camera moves every frame (a running fighter): the world's fills cannot repeat, only the HUD's.
}  // namespace

BENCHMARK_MAIN();
