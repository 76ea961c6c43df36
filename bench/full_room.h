// The real Level1, offline, with four more fighters beside the player's, 200 projectiles in flight
// and 500 particles alive, text drawn by SDL_ttf: what a full room draws. The drawing benchmarks'
// common scene; each adds its own extras.
#pragma once

#include <cstdlib>

#include "offline_match.h"
#include "platform/net/client.h"
#include "platform/sdl/sdl_text.h"
#include "player/player_controller.h"

namespace bv::bench {

class FullRoom {
 public:
  explicit FullRoom(const std::string& tag)
      : match_(tag, {"Level1", "bench", "ann", "", true},
               [](Engine& e) { SetTextRasterizer(e, CreateSdlText()); }) {
    engine = &match_.engine();
    if (!match_.error().empty()) return;
    for (int f = 0; f < 600 && !PlayerController::LocalPlayerInstance(); ++f) engine->Frame(kFrame);
    me = PlayerController::LocalPlayerInstance();
    if (!me) return;
    const Vec3 at = me->transform().position();
    NetworkClient& net = NetworkClient::Of(*engine);
    for (int i = 1; i < 5; ++i) net.Instantiate("stickman", at + Vec3{i * 1.5f - 3, 0.5f, 0});
    for (int i = 0; i < 200; ++i)
      engine->Instantiate("bp5", at + Vec3{(i * 37 % 150) * 0.1f - 7.5f, (i * 53 % 70) * 0.1f - 2, 0});
    using nlohmann::json;
    json fx = {{"type", "ParticleSystem"}, {"looping", false},    {"rateOverTime", 0},
               {"burstCount", 500},        {"maxParticles", 500}, {"startLifetime", 1000},
               {"startSpeed", 0},          {"emitBox", {15, 8}},  {"startSize", 0.12},
               {"endSize", 0.12},          {"color", "#fff7a8"},  {"endColor", "#fff7a8"}};
    engine->content().AddTemplate("bench_fx", {{"components", json::array({fx})}});
    engine->Instantiate("bench_fx", at);
    ok = true;
  }

  Engine* engine = nullptr;
  GameObject* me = nullptr;  // the player's own fighter
  bool ok = false;

 private:
  // Before the engine: a driver given outside wins (x11 for a real GPU path).
  int driver_ = setenv("SDL_VIDEODRIVER", "offscreen", 0);
  OfflineMatch match_;
};

}  // namespace bv::bench
