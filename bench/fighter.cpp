// Five stickman fighters in the first arena, all firing skills without pause for 60 seconds of game
// time, with every projectile, hit box and effect live. One engine stands for one client: it runs
// every fighter's logic and every copy of every projectile, as each client of a full room does.
// Goal: at most 0.5 ms of game logic and physics per frame (frame_ms_mean).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "game_registry.h"
#include "level/bullet.h"
#include "platform/core/engine.h"
#include "player/player_controller.h"
#include "progress/game_control.h"

namespace {

using namespace bv;

void BM_FiveFightersFiring(benchmark::State& state) {
  for (auto _ : state) {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.seed = 42;
    cfg.echoLog = false;
    Engine e(cfg);
    EngineScope scope(e);
    InstallGame(e);
    e.log().SetMinLevel(LogLevel::Error);
    e.Instantiate("GameControl");  // the progress record comes from the earlier scenes
    e.LoadSceneNow("Level1");
    e.Frame(1.0f / 60);  // the match manager makes the first fighter
    std::vector<PlayerController*> fighters = e.FindObjectsOfType<PlayerController>();
    const float xs[] = {-12, -5, 2, 9, 15};
    while (fighters.size() < 5) {
      GameObject* go = e.Instantiate("stickman", {xs[fighters.size()], 1, 0});
      fighters.push_back(go->GetComponent<PlayerController>());
    }
    if (GameControl* gc = GameControl::control())
      for (int n = 1; n <= 100; ++n) gc->Skill(n) = true;
    for (size_t i = 0; i < fighters.size(); ++i) {
      fighters[i]->m_Player = PlayerRef(static_cast<int32_t>(i + 1));
      fighters[i]->FireRate = 0.25f;
      fighters[i]->transform().SetPosition({xs[i], 1, 0});
    }

    double total = 0, worst = 0;
    size_t projectiles = 0, objects = 0;
    int deaths = 0;
    const int frames = 60 * 60;
    for (int f = 0; f < frames; ++f) {
      // Every fighter reads the same input: a new skill button each frame, turning now and then.
      std::string button = "F" + std::to_string(f % 100 + 1);
      e.input().SetButton(button, true);
      e.input().SetAxis("Horizontal", (f / 90) % 3 == 0 ? 1.0f : (f / 90) % 3 == 1 ? -1.0f : 0.0f);
      for (auto* p : fighters) {
        if (p->isDead && f % 120 == 0) {
          ++deaths;
          p->Respawn();
        }
        if (p->CurrentBullets < 1) p->CurrentBullets = 5;
      }
      auto t0 = std::chrono::steady_clock::now();
      e.Frame(1.0f / 60);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      total += ms;
      worst = std::max(worst, ms);
      e.input().SetButton(button, false);

      if (f % 30 == 0) {
        objects = std::max(objects, e.objects().size());
        size_t live = 0;
        for (auto* b : e.FindObjectsOfType<LaunchedProjectile>())
          live += b->gameObject().transform().parent() == nullptr;
        projectiles = std::max(projectiles, live);
      }
    }
    state.counters["frame_ms_mean"] = total / frames;
    state.counters["frame_ms_worst"] = worst;
    state.counters["objects_peak"] = static_cast<double>(objects);
    state.counters["projectiles_peak"] = static_cast<double>(projectiles);
    state.counters["respawns"] = deaths;
  }
}
BENCHMARK(BM_FiveFightersFiring)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
