// Several game clients (one engine each) in one room of a real room server on loopback, each with
// the arena scene and its own stickman fighter.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/lag_proxy.h"
#include "../support/loopback_server.h"
#include "../support/temp_dir.h"
#include "game_registry.h"
#include "match/game_manager.h"
#include "platform/net/client.h"
#include "player/player_controller.h"
#include "progress/game_control.h"

namespace bv::test {

struct GameClient {
  std::unique_ptr<Engine> engine;
  std::filesystem::path dataDir;
  NetworkClient& net() { return NetworkClient::Of(*engine); }
  PlayerRef me() { return net().localPlayer(); }
  // This client's copy of the fighter owned by a player.
  PlayerController* FighterOf(PlayerRef owner) {
    for (auto* p : engine->FindObjectsOfType<PlayerController>())
      if (p->Owner() == owner && p->GetComponent<NetworkView>()->viewId() != 0) return p;
    return nullptr;
  }
  PlayerController* Mine() { return FighterOf(me()); }
  GameManager* manager() { return GameManager::Instance(); }
  int Copies(const std::string& name) {
    int n = 0;
    for (auto& go : engine->objects())
      if (go->live() && !go->destroyed() && go->name == name) ++n;
    return n;
  }
};

class RoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    server_ = LoopbackServer::Start({}, &err);
    ASSERT_TRUE(server_) << err;
  }
  void TearDown() override {
    for (auto& c : clients_) {
      {
        EngineScope s(*c->engine);
        c->engine.reset();
      }
      std::error_code ec;
      std::filesystem::remove_all(c->dataDir, ec);
    }
    clients_.clear();
    proxy_.reset();
    server_.reset();
  }

  // From now on clients join through a relay that shapes the link both ways; its delays count in
  // the frames the test runs.
  void UseLink(LinkShape up, LinkShape down, uint32_t seed = 7) {
    std::string err;
    proxy_ = LagProxy::Start(server_->port(), {up, down, seed, &clock_}, &err);
    ASSERT_TRUE(proxy_) << err;
  }
  // More content for every client (scenes of the fixture that derives from this one).
  virtual void AddContent(Content&) {}

  // A client that has joined the room and loaded the arena; its fighter is made by the match manager.
  GameClient& Join(const std::string& nick, int level = 1, const std::string& arena = "room_arena") {
    auto c = std::make_unique<GameClient>();
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    c->dataDir = FreshTempDir("room");
    ++count_;
    cfg.dataDir = c->dataDir;
    cfg.seed = static_cast<uint32_t>(11 + count_);
    cfg.echoLog = false;
    c->engine = std::make_unique<Engine>(cfg);
    EngineScope scope(*c->engine);
    InstallGame(*c->engine);
    c->engine->log().StartCapture();
    auto& content = c->engine->content();
    content.AddScene("room_lobby",
                     {{"objects", {{{"name", "Record"}, {"components", {{{"type", "GameControl"}}}}}}}});
    content.AddScene(
        "room_arena",
        {{"objects",
          {{{"name", "Floor"},
            {"tag", "Ground"},
            {"layer", "Ground"},
            {"position", {0, -0.5}},
            {"components", {{{"type", "BoxCollider2D"}, {"size", {60, 1}}}}}},
           {{"name", "Manager"},
            {"components", {{{"type", "GameManager"}, {"SpawnPointsParents", {{"ref", "Manager/Spawns"}}}}}},
            {"children", {{{"name", "Spawns"}, {"children", {{{"name", "S"}, {"position", {0, 1}}}}}}}}}}}});
    AddContent(content);
    EXPECT_TRUE(c->engine->LoadSceneNow("room_lobby"));
    GameControl::control()->playerLevel = level;
    auto& net = c->net();
    net.settings().server = proxy_ ? proxy_->address() : server_->address();
    net.settings().connectTimeoutMs = 2000;
    net.SetSendRate(120);
    net.SetSerializationRate(60);
    net.SetNickName(nick);
    clients_.push_back(std::move(c));
    GameClient& ref = *clients_.back();
    net.ConnectUsingSettings("1.0");
    EXPECT_TRUE(PumpUntil([&] { return ref.net().state() == ClientState::ConnectedToMaster; }))
        << ref.net().stateName() << " " << Logs(ref);
    net.SetAutomaticallySyncScene(true);
    net.JoinOrCreateRoom("arena", {.maxPlayers = 5});
    EXPECT_TRUE(PumpUntil([&] { return ref.net().inRoom(); })) << nick << " did not join";
    // The first player loads the arena for the room; later ones follow it.
    if (clients_.size() == 1) {
      EngineScope s(*ref.engine);
      EXPECT_TRUE(ref.net().LoadLevel(arena));
    }
    EXPECT_TRUE(PumpUntil([&] { return ref.Mine() != nullptr; })) << nick << " has no fighter";
    Settle();
    return ref;
  }

  static std::string Logs(GameClient& c) {
    std::string out;
    for (auto& l : c.engine->log().Captured()) out += l.text + "\n";
    return out;
  }
  ::testing::AssertionResult PumpUntil(const std::function<bool()>& pred, int maxFrames = 1500) {
    return pump_.Until(pred, maxFrames, std::chrono::microseconds(500));
  }
  // Through the lag proxy a round also leaves its thread and the server's time to relay.
  void Pump(int frames) { pump_.Rounds(frames, std::chrono::microseconds(proxy_ ? 500 : 0)); }
  void Settle(int rounds = 40) { pump_.Rounds(rounds, std::chrono::milliseconds(2)); }
  // Runs f with the client's engine current (game code reads Engine::Current()).
  template <class F>
  auto On(GameClient& c, F&& f) {
    EngineScope s(*c.engine);
    return f();
  }

  std::unique_ptr<LoopbackServer> server_;
  std::unique_ptr<LagProxy> proxy_;
  ManualClock clock_;
  std::vector<std::unique_ptr<GameClient>> clients_;
  FramePump pump_{[this] {
    for (auto& c : clients_) c->engine->Frame(FramePump::kFrame);
    clock_.Advance(FramePump::kFrame);
  }};
  int count_ = 0;
};

}  // namespace bv::test
