// The machine's own state, to read the other figures against: a shared host lends a varying share
// of its last-level cache, and the draw benchmarks (a frame touches a few megabytes) slow with it.
// Run it next to them: a chase over 4 MB near the 1 MB figure means the cache was ours.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Dependent loads around one random cycle through this many bytes, a cache line apart.
void BM_CacheChase(benchmark::State& state) {
  size_t lines = static_cast<size_t>(state.range(0)) * 1024 * 1024 / 64;
  std::vector<uint32_t> order(lines);
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  std::vector<uint64_t> next(lines * 8);  // one entry used per line
  for (size_t i = 0; i < lines; ++i) next[order[i] * 8] = order[(i + 1) % lines] * 8ull;
  uint64_t p = 0;
  for (size_t i = 0; i < lines; ++i) p = next[p];  // in cache as far as it fits
  constexpr int kSteps = 1 << 16;
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) p = next[p];
    benchmark::DoNotOptimize(p);
  }
  state.counters["per_load"] =
      benchmark::Counter(kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CacheChase)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// Arithmetic alone: the core's speed, which the cache does not touch.
void BM_CoreArithmetic(benchmark::State& state) {
  uint64_t x = 1;
  for (auto _ : state) {
    for (int i = 0; i < 1 << 16; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_CoreArithmetic)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
