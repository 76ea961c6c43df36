// Drawing Level1 in a full room as bench/draw.cpp does (5 fighters, 200 projectiles, 500 particles,
// the HUD), with every projectile dressed in skill 5's look: a trail of bubbles each (a round
// picture gets no halo). Goal: within 2 ms of CPU a frame in the software canvas.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "combat/skill_fx.h"
#include "game_registry.h"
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

// The real Level1, offline, with four more fighters beside the player's, 200 projectiles in flight
// and 500 particles alive: what a full room draws.
struct Bench {
  Bench() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    dir = std::filesystem::temp_directory_path() / "bv_bench_draw_skill_fx";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    bv::EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.dataDir = dir;
    cfg.seed = 1;
    cfg.echoLog = false;
    engine = std::make_unique<bv::Engine>(cfg);
    scope = std::make_unique<bv::EngineScope>(*engine);
    bv::InstallGame(*engine);
    bv::SetTextRasterizer(*engine, bv::CreateSdlText());
    if (!bv::StartQuickMatch(*engine, {"Level1", "bench", "ann", "", true}).empty()) return;
    for (int f = 0; f < 600 && !bv::PlayerController::LocalPlayerInstance(); ++f) engine->Frame(1.0f / 60);
    bv::GameObject* me = bv::PlayerController::LocalPlayerInstance();
    if (!me) return;
    bv::Vec3 at = me->transform().position();
    bv::NetworkClient& net = bv::NetworkClient::Of(*engine);
    for (int i = 1; i < 5; ++i) net.Instantiate("stickman", at + bv::Vec3{i * 1.5f - 3, 0.5f, 0});
    for (int i = 0; i < 200; ++i)
      engine->Instantiate("bp5", at + bv::Vec3{(i * 37 % 150) * 0.1f - 7.5f, (i * 53 % 70) * 0.1f - 2, 0});
    json fx = {{"type", "ParticleSystem"}, {"looping", false},    {"rateOverTime", 0},
               {"burstCount", 500},        {"maxParticles", 500}, {"startLifetime", 1000},
               {"startSpeed", 0},          {"emitBox", {15, 8}},  {"startSize", 0.12},
               {"endSize", 0.12},          {"color", "#fff7a8"},  {"endColor", "#fff7a8"}};
    engine->content().AddTemplate("bench_fx", {{"components", json::array({fx})}});
    engine->Instantiate("bench_fx", at);
    // Skill 5's look on every projectile (they stand still here, so the trails stay in view).
    const bv::SkillFxTable* table = bv::SkillFxTable::Of(*engine);
    const bv::SkillFxLook* look = table ? table->ForSkill(5) : nullptr;
    if (!look) return;
    for (auto* go : engine->FindGameObjectsWithTag("BulletStatic"))
      bv::DressSkillCopy(*engine, *look, *go, 1);
    for (int f = 0; f < 30; ++f) engine->Frame(1.0f / 60);
    ok = bv::PlayerController::LocalPlayerInstance() != nullptr;
  }
  ~Bench() {
    scope.reset();
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::unique_ptr<bv::Engine> engine;
  std::unique_ptr<bv::EngineScope> scope;
  bool ok = false;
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
