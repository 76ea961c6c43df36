// Drawing a level-sized scene: 5 fighters, 200 projectiles, 500 particles and a HUD, through the
// offscreen video driver (goal: at most 2 ms of CPU a frame).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game_registry.h"
#include "platform/core/engine.h"
#include "platform/render/render_system.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/sdl_window.h"

namespace {

using nlohmann::json;

json Sprite(const std::string& name, float x, float y, json sr) {
  sr["type"] = "SpriteRenderer";
  return {{"name", name}, {"position", {x, y}}, {"components", {sr}}};
}

json LevelScene() {
  json objs = json::array();
  objs.push_back({{"name", "Cam"}, {"components", {{{"type", "Camera"}, {"orthographicSize", 4.5}}}}});
  objs.push_back(Sprite("Ground", 0, -4, {{"size", {40, 2}}, {"color", "#6b4a36"}}));
  objs.push_back(Sprite("Grass", 0, -3,
                        {{"shape", "roundedRect"},
                         {"size", {40, 0.5}},
                         {"color", "#5fae4f"},
                         {"outlineWidth", 0.05},
                         {"outlineColor", "#3f7d38"}}));
  for (int i = 0; i < 12; ++i)
    objs.push_back(Sprite("Platform" + std::to_string(i), -7 + (i % 6) * 2.8f, -1 + (i / 6) * 2.5f,
                          {{"shape", "roundedRect"},
                           {"size", {2, 0.35}},
                           {"color", "#c98b4f"},
                           {"outlineWidth", 0.05},
                           {"outlineColor", "#6e4526"}}));
  for (int i = 0; i < 5; ++i)
    objs.push_back(
        {{"name", "Fighter" + std::to_string(i)},
         {"position", {-6 + i * 3, -2}},
         {"components", {{{"type", "BodyRenderer"}, {"color", "#e8453c"}, {"sortingOrder", 10}}}}});
  for (int i = 0; i < 200; ++i)
    objs.push_back(Sprite("Bullet" + std::to_string(i), -7.5f + (i * 37 % 150) * 0.1f,
                          -3 + (i * 53 % 70) * 0.1f,
                          {{"shape", "circle"},
                           {"size", {0.22, 0.22}},
                           {"color", "#ffd35a"},
                           {"outlineWidth", 0.03},
                           {"outlineColor", "#7a4b00"},
                           {"sortingOrder", 5}}));
  json fx = {{"type", "ParticleSystem"}, {"looping", false},    {"rateOverTime", 0},
             {"burstCount", 500},        {"maxParticles", 500}, {"startLifetime", 1000},
             {"startSpeed", 0},          {"emitBox", {15, 8}},  {"startSize", 0.12},
             {"endSize", 0.12},          {"color", "#fff7a8"},  {"endColor", "#fff7a8"}};
  objs.push_back({{"name", "Fx"}, {"components", json::array({fx})}});
  json hud = json::array();
  for (int i = 0; i < 8; ++i)
    hud.push_back({{"name", "B" + std::to_string(i)},
                   {"components",
                    {{{"type", "RectTransform"},
                      {"anchorMin", {1, 0}},
                      {"anchorMax", {1, 0}},
                      {"anchoredPosition", {-80 - (i % 4) * 110, 80 + (i / 4) * 110}},
                      {"sizeDelta", {90, 90}}},
                     {{"type", "Image"},
                      {"sprite", {{"shape", "circle"}, {"glyph", "F" + std::to_string(i + 1)}}},
                      {"color", {0.2, 0.4, 0.9, 0.8}}}}}});
  hud.push_back({{"name", "Score"},
                 {"components",
                  {{{"type", "RectTransform"},
                    {"anchorMin", {0.5, 1}},
                    {"anchorMax", {0.5, 1}},
                    {"anchoredPosition", {0, -30}},
                    {"sizeDelta", {400, 40}}},
                   {{"type", "Text"}, {"text", "Kills 3  Deaths 1"}, {"fontSize", 26}, {"shadow", true}}}}});
  objs.push_back({{"name", "HUD"},
                  {"components", {{{"type", "UICanvas"}}, {{"type", "RectTransform"}}}},
                  {"children", hud}});
  return {{"objects", objs}};
}

struct Bench {
  Bench() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    bv::EngineConfig cfg;
    cfg.seed = 1;
    cfg.echoLog = false;
    engine = std::make_unique<bv::Engine>(cfg);
    scope = std::make_unique<bv::EngineScope>(*engine);
    bv::InstallGame(*engine);
    bv::SetTextRasterizer(*engine, bv::CreateSdlText());
    engine->content().AddScene("Level", LevelScene());
    engine->LoadSceneNow("Level");
    engine->Frame(1.0f / 60);
  }
  std::unique_ptr<bv::Engine> engine;
  std::unique_ptr<bv::EngineScope> scope;
};

void BM_DrawFrame(benchmark::State& state) {
  Bench b;
  bv::RenderSystem* rs = bv::RenderSystem::Of(*b.engine);
  for (auto _ : state) benchmark::DoNotOptimize(rs->DrawFrame().pixels());
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

void BM_DrawAndPresentOffscreen(benchmark::State& state) {
  Bench b;
  bv::SdlWindow window(*b.engine);
  bv::WindowConfig wc;
  wc.vsync = false;
  if (std::string err = window.Open(wc); !err.empty()) {
    state.SkipWithError(err.c_str());
    return;
  }
  for (auto _ : state) window.DrawAndPresent();
}
BENCHMARK(BM_DrawAndPresentOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
