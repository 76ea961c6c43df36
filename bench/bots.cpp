// An offline match in Level1 with four bots fighting (and the player's own fighter standing by):
// the cost of one frame of logic and physics, bot thinking included, per fighter and in all.
#include <benchmark/benchmark.h>

#include "match/bot_squad.h"
#include "offline_match.h"
#include "player/player_controller.h"

namespace bv {
namespace {

using bench::kFrame;

void BM_FourBotsOffline(benchmark::State& state) {
  bench::OfflineMatch match("bots",
                            {"Level1", "Bench", "me", "", true, static_cast<int>(state.range(0)), "hard"});
  if (!match.error().empty()) return state.SkipWithError(match.error().c_str());
  Engine& e = match.engine();
  for (int f = 0; f < 120; ++f) e.Frame(kFrame);  // the bots spread out and start fighting
  for (auto _ : state) e.Frame(kFrame);
  state.counters["fighters"] = static_cast<double>(e.FindObjectsOfType<PlayerController>().size());
  state.counters["bots"] = static_cast<double>(e.FindObjectsOfType<BotController>().size());
}
// 0 bots: the same match with the player alone, for comparison.
BENCHMARK(BM_FourBotsOffline)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond)->Iterations(3600);

}  // namespace
}  // namespace bv

BENCHMARK_MAIN();
