// What Level1's hazards cost one client per frame: an offline match in Level1 (so the rock chute
// runs too) with the player running back and forth, jumping and firing, once with every hazard
// live and once with them taken out of the level.
#include <benchmark/benchmark.h>

#include "offline_match.h"
#include "progress/game_control.h"

namespace bv {
namespace {

using bench::kFrame;

void BM_Level1OfflineFrame(benchmark::State& state) {
  const bool hazards = state.range(0) != 0;
  bench::OfflineMatch match("hazards", {"Level1", "Bench", "p", "", true});
  if (!match.error().empty()) return state.SkipWithError(match.error().c_str());
  Engine& e = match.engine();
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
}
BENCHMARK(BM_Level1OfflineFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
}  // namespace bv

BENCHMARK_MAIN();
