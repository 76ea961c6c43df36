// An offline match in Level1 with four bots fighting (and the player's own fighter standing by):
// the cost of one frame of logic and physics, bot thinking included, per fighter and in all.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "game_registry.h"
#include "match/bot_squad.h"
#include "match/quick_start.h"
#include "platform/core/engine.h"
#include "player/player_controller.h"

namespace bv {
namespace {

constexpr float kFrame = 1.0f / 60;

void BM_FourBotsOffline(benchmark::State& state) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "bv_bench_bots";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    EngineConfig ec;
    ec.contentDir = BV_CONTENT_DIR;
    ec.dataDir = dir;
    ec.seed = 7;
    ec.echoLog = false;
    Engine e(ec);
    EngineScope scope(e);
    InstallGame(e);
    QuickStartOptions q{"Level1", "Bench", "me", "", true, static_cast<int>(state.range(0)), "hard"};
    if (!StartQuickMatch(e, q).empty()) {
      state.SkipWithError("the match did not start");
      return;
    }
    for (int f = 0; f < 600 && e.sceneName() != "Level1"; ++f) e.Frame(kFrame);
    for (int f = 0; f < 120; ++f) e.Frame(kFrame);  // the bots spread out and start fighting
    for (auto _ : state) e.Frame(kFrame);
    state.counters["fighters"] = static_cast<double>(e.FindObjectsOfType<PlayerController>().size());
    state.counters["bots"] = static_cast<double>(e.FindObjectsOfType<BotController>().size());
  }
  std::filesystem::remove_all(dir);
}
// 0 bots: the same match with the player alone, for comparison.
BENCHMARK(BM_FourBotsOffline)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond)->Iterations(3600);

}  // namespace
}  // namespace bv

BENCHMARK_MAIN();
