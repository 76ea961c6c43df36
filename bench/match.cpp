// A full five-player match in Level1 over a room server on loopback: every client runs and fires
// while the master drops supplies and every client draws the scoreboard. Reports the cost of one
// client's frame and the bytes per second each client sends and receives (message payloads, as
// the server's socket counts them: ENet's own headers included, UDP and IP headers not).
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

#include "game_registry.h"
#include "match/quick_start.h"
#include "platform/core/engine.h"
#include "platform/net/client.h"
#include "progress/game_control.h"
#include "server/room_server.h"

namespace bv {
namespace {

constexpr int kPlayers = 5;
constexpr float kFrame = 1.0f / 60;

struct Match {
  std::unique_ptr<server::RoomServer> server;
  std::deque<std::unique_ptr<Engine>> clients;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "bv_bench_match";

  bool Start() {
    server::ServerConfig cfg;
    cfg.bind = "127.0.0.1";
    cfg.port = 0;
    cfg.logLevel = "off";
    server = std::make_unique<server::RoomServer>(cfg);
    std::string err;
    if (!server->Start(&err)) return false;
    std::filesystem::remove_all(dir);
    for (int i = 0; i < kPlayers; ++i) {
      EngineConfig ec;
      ec.contentDir = BV_CONTENT_DIR;
      ec.dataDir = dir / std::to_string(i);
      std::filesystem::create_directories(ec.dataDir);
      ec.seed = 100 + i;
      ec.echoLog = false;
      auto e = std::make_unique<Engine>(ec);
      EngineScope scope(*e);
      InstallGame(*e);
      QuickStartOptions q{"Level1", "Bench", "p" + std::to_string(i),
                          "127.0.0.1:" + std::to_string(server->port())};
      if (!StartQuickMatch(*e, q).empty()) return false;
      clients.push_back(std::move(e));
      // One at a time, so the first is the master and the others join its room.
      for (int f = 0; f < 600 && clients.back()->sceneName() != "Level1"; ++f) Step(0);
    }
    for (auto& e : clients) {
      EngineScope scope(*e);
      if (GameControl* g = GameControl::control()) g->b1 = g->b2 = g->b3 = true;
    }
    return clients.back()->sceneName() == "Level1";
  }
  // One frame on every client, with each player running back and forth and firing now and then.
  void Step(uint64_t frame) {
    for (size_t i = 0; i < clients.size(); ++i) {
      Input& in = clients[i]->input();
      in.SetAxis("Horizontal", ((frame / 90 + i) % 2) ? 1.0f : -1.0f);
      bool fire = (frame + i * 13) % 60 == 0;
      in.SetButton("F1", fire);
      in.SetButton("Jump", (frame + i * 29) % 120 == 0);
      clients[i]->Frame(kFrame);
      server->Poll(0);  // the server runs on this thread too, so its counters are read safely
    }
  }
  ~Match() {
    clients.clear();
    std::filesystem::remove_all(dir);
  }
};

void BM_FivePlayerMatch(benchmark::State& state) {
  Match m;
  if (!m.Start()) {
    state.SkipWithError("the match did not start");
    return;
  }
  uint64_t frame = 0;
  for (int i = 0; i < 120; ++i) m.Step(frame++);  // warm up: fighters in, first drops made
  net::Stats before = m.server->stats();
  uint64_t walksBefore = 0;
  for (auto& e : m.clients) walksBefore += e->sceneWalks();
  uint64_t measured = 0;
  // At most three game seconds per real second: the server limits each client's messages per
  // real second, and a match run faster than that would cut players off.
  auto next = std::chrono::steady_clock::now();
  for (auto _ : state) {
    m.Step(frame++);
    ++measured;
    state.PauseTiming();
    next += std::chrono::microseconds(static_cast<int>(kFrame * 1e6 / 3));
    std::this_thread::sleep_until(next);
    state.ResumeTiming();
  }
  net::Stats after = m.server->stats();
  uint64_t walks = 0;
  for (auto& e : m.clients) walks += e->sceneWalks();
  // Lookups that walk every object, per client frame: 0 once every per-frame lookup is indexed.
  state.counters["scene_walks_per_frame"] = static_cast<double>(walks - walksBefore) / (measured * kPlayers);
  double seconds = measured * kFrame;
  state.counters["frame_us_per_client"] = benchmark::Counter(
      static_cast<double>(measured * kPlayers), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["down_Bps_per_client"] = (after.bytesOut - before.bytesOut) / seconds / kPlayers;
  state.counters["up_Bps_per_client"] = (after.bytesIn - before.bytesIn) / seconds / kPlayers;
  size_t crates = m.clients[0]->FindGameObjectsWithTag("Supply").size();
  state.counters["crates_on_master"] = static_cast<double>(crates);
  int inRoom = 0;
  for (auto& e : m.clients) inRoom += NetworkClient::Of(*e).inRoom();
  state.counters["clients_in_room"] = inRoom;  // all five, or the figures are not a full match
}
BENCHMARK(BM_FivePlayerMatch)->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace
}  // namespace bv

BENCHMARK_MAIN();
