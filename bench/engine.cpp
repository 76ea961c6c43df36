// Steps a scene of 500 objects with a behaviour each, 200 of them dynamic bodies colliding in a
// box, one frame of 1/60 s per iteration. Goal: at most 0.3 ms per frame on one core.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "game_registry.h"
#include "platform/physics/builtin.h"
#include "platform/physics/physics.h"

namespace {

using namespace bv;

class Bobber : public Behaviour {
  BV_BEHAVIOUR(Bobber)
 public:
  float phase = 0;
  void Update() override {
    phase += engine().time().deltaTime;
    if (phase > 1) phase -= 1;
  }
};

void BM_Frame500Objects200Bodies(benchmark::State& state) {
  EngineConfig cfg;
  cfg.seed = 1;
  cfg.echoLog = false;
  Engine e(cfg);
  EngineScope scope(e);
  InstallGame(e);
  auto wall = [&](Vec2 at, Vec2 size) {
    GameObject& g = e.CreateObject("wall");
    g.transform().SetPosition(at);
    g.AddComponent<BoxCollider2D>().size = size;
  };
  wall({0, -10}, {40, 1});
  wall({-20, 0}, {1, 20});
  wall({20, 0}, {1, 20});
  for (int i = 0; i < 500; ++i) {
    GameObject& g = e.CreateObject("obj" + std::to_string(i));
    g.transform().SetPosition({e.random().Range(-18.0f, 18.0f), e.random().Range(-8.0f, 30.0f), 0});
    g.AddComponent<Bobber>();
    if (i < 200) {
      g.AddComponent<Rigidbody2D>();
      if (i % 2) g.AddComponent<BoxCollider2D>().size = {0.8f, 0.8f};
      else g.AddComponent<CircleCollider2D>().radius = 0.4f;
    }
  }
  // Let the pile settle into steady contact first.
  for (int i = 0; i < 300; ++i) e.Frame(1.0f / 60);
  for (auto _ : state) e.Frame(1.0f / 60);
  state.counters["bodies"] = static_cast<double>(PhysicsWorld::Of(e).bodyCount());
  int awake = 0;
  for (b2Body* b = PhysicsWorld::Of(e).world().GetBodyList(); b; b = b->GetNext()) awake += b->IsAwake() && b->GetType() == b2_dynamicBody;
  state.counters["awake"] = awake;
  state.counters["contacts"] = PhysicsWorld::Of(e).world().GetContactCount();
}
BENCHMARK(BM_Frame500Objects200Bodies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
