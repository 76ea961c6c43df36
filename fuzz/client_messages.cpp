// Feeds arbitrary payloads to a real engine's network client as if the room server had sent them,
// in a room of Level1 with other players and one of their fighters, and runs a frame after each:
// spawns, streams and calls must never crash the game, its physics or its drawing.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "game_registry.h"
#include "platform/core/engine.h"
#include "platform/net/client.h"

namespace {

class Harness {
 public:
  void Run(const uint8_t* data, size_t size) {
    if (!engine_ || ++runs_ % 1000 == 0) Fresh();
    bv::EngineScope scope(*engine_);
    bv::NetworkClient::Of(*engine_).HandlePayloadForTest(data, size);
    engine_->Frame(1.0f / 60);
  }

 private:
  void Fresh() {
    engine_.reset();
    bv::EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.echoLog = false;
    cfg.seed = 1;
    engine_ = std::make_unique<bv::Engine>(cfg);
    bv::EngineScope scope(*engine_);
    bv::InstallGame(*engine_);
    engine_->LoadSceneNow("Level1");
    bv::net::Writer w;
    bv::net::RoomJoined joined;
    joined.name = "Level1";
    joined.maxPlayers = 5;
    joined.actor = 1;
    joined.master = 2;
    joined.scene = "Level1";
    joined.players = {{1, "me", {}}, {2, "two", {}}, {3, "three", {}}};
    w.Add(joined);
    w.Add(bv::net::Spawned{2, 2 * bv::net::kViewsPerActor + 1, "stickman", {0, 2, 0}, 0});
    auto& net = bv::NetworkClient::Of(*engine_);
    net.HandlePayloadForTest(w.data(), w.size());
    for (int i = 0; i < 3; ++i) engine_->Frame(1.0f / 60);
  }

  std::unique_ptr<bv::Engine> engine_;
  int runs_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness;
  harness->Run(data, size);
  return 0;
}
