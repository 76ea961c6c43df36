// What Level1's hazards cost one client per frame: an offline match in Level1 (so the rock chute
// runs too) with the player running back and forth, jumping and firing, once with every hazard
// live and once with them taken out of the level.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "game_registry.h"
#include "match/quick_start.h"
#include "platform/core/engine.h"
#include "progress/game_control.h"

namespace bv {
namespace {

constexpr float kFrame = 1.0f / 60;

void BM_Level1OfflineFrame(benchmark::State& state) {
  const bool hazards = state.range(0) != 0;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "bv_bench_hazards";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  EngineConfig ec;
  ec.contentDir = BV_CONTENT_DIR;
  ec.dataDir = dir;
  ec.seed = 7;
  ec.echoLog = false;
  Engine e(ec);
  EngineScope scope(e);
  InstallGame(e);
  if (!StartQuickMatch(e, {"Level1", "Bench", "p", "", true}).empty()) {
    state.SkipWithError("no match");
    return;
  }
  for (int f = 0; f < 600 && e.sceneName() != "Level1"; ++f) e.Frame(kFrame);
  if (GameControl* g = GameControl::control()) g->b1 = g->b2 = g->b3 = true;
  if (!hazards)
    if (GameObject* h = e.Find("Hazards")) e.Destroy(h);
  uint64_t frame = 0;
  auto step = [&] {
    Input& in = e.input();
    in.SetAxis("Horizontal", (frame / 150) % 2 ? 1.0f : -1.0f);
    in.SetButton("F1", frame % 60 == 0);
    in.SetButton("Jump", frame % 100 == 0);
    e.Frame(kFrame);
    ++frame;
  };
  for (int i = 0; i < 120; ++i) step();
  for (auto _ : state) step();
  state.counters["objects"] = static_cast<double>(e.objects().size());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Level1OfflineFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
}  // namespace bv

BENCHMARK_MAIN();
