// Several game engines (clients) in one process, optionally with a room server on loopback, and a
// small level that holds the match managers. Loops are bounded by frames, never by the clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/loopback_server.h"
#include "../support/temp_dir.h"
#include "game_registry.h"
#include "platform/core/engine.h"
#include "platform/net/client.h"
#include "platform/ui/graphics.h"

namespace bv::test {

class NetMatchTest : public ::testing::Test {
 protected:
  struct Client {
    std::unique_ptr<Engine> engine;
    NetworkClient& net() const { return NetworkClient::Of(*engine); }
  };

  void SetUp() override { root_ = FreshTempDir("match"); }
  void TearDown() override {
    clients.clear();
    server.reset();
    std::filesystem::remove_all(root_);
  }

  void StartServer() {
    std::string err;
    server = LoopbackServer::Start({}, &err);
    ASSERT_TRUE(server) << err;
    serverAddress = server->address();
  }

  // withTestLevel: also the small test level and a stand-in "stickman" (no fighter).
  Client& AddClient(const std::string& nick, bool withTestLevel = true) {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.dataDir = root_ / nick;
    std::filesystem::create_directories(cfg.dataDir);
    cfg.seed = static_cast<uint32_t>(11 + clients.size());
    cfg.echoLog = false;
    clients.push_back({std::make_unique<Engine>(cfg)});
    Engine& e = *clients.back().engine;
    EngineScope scope(e);
    InstallGame(e);
    e.log().StartCapture();
    if (withTestLevel) AddTestContent(e);
    NetworkClient& n = NetworkClient::Of(e);
    n.SetNickName(nick);
    n.settings().server = serverAddress;
    return clients.back();
  }

  // Frames on every client (1/60 s of game time each) until done() or maxFrames; a little real
  // time passes between rounds so the server's thread can relay. The default bound is generous
  // for waits on the network, which take real time on a busy machine.
  ::testing::AssertionResult RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
    return pump_.Until(done, maxFrames, Pause());
  }
  void RunFrames(int n) { pump_.Rounds(n, Pause()); }

  // Online: connect, join "Arena" and load the level for everyone.
  bool JoinLevel(Client& c, const std::string& scene = "MatchLevel") {
    NetworkClient& n = c.net();
    EngineScope scope(*c.engine);
    if (!n.ConnectUsingSettings("test")) return false;
    if (!RunUntil([&] { return n.state() == ClientState::ConnectedToMaster; })) {
      ADD_FAILURE() << "not connected to " << n.serverAddress() << ": " << n.stateName();
      for (auto& l : c.engine->log().Captured()) ADD_FAILURE() << l.text;
      return false;
    }
    n.SetAutomaticallySyncScene(true);
    if (!n.JoinOrCreateRoom("Arena", {.maxPlayers = 5})) return false;
    if (!RunUntil([&] { return n.inRoom(); })) return false;
    if (n.isMasterClient()) n.LoadLevel(scene);
    bool ok = RunUntil([&] { return c.engine->sceneName() == scene; });
    RunFrames(2);  // the level's behaviours start
    return ok;
  }
  bool JoinOffline(Client& c, const std::string& scene = "MatchLevel") {
    NetworkClient& n = c.net();
    EngineScope scope(*c.engine);
    n.SetOfflineMode(true);
    n.JoinOrCreateRoom("Arena", {.maxPlayers = 5});
    if (!RunUntil([&] { return n.inRoom(); })) return false;
    n.LoadLevel(scene);
    bool ok = RunUntil([&] { return c.engine->sceneName() == scene; });
    if (!ok)
      for (auto& l : c.engine->log().Captured()) ADD_FAILURE() << l.text;
    RunFrames(2);
    return ok;
  }

  // A level with spawn points, drop points, texts and the managers; a stand-in "stickman".
  static void AddTestContent(Engine& e) {
    using J = nlohmann::json;
    auto text = [](const char* name) {
      return J{{"name", name}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}};
    };
    e.content().AddTemplate("stickman", {{"name", "stickman"}, {"tag", "Player"}});
    e.content().AddTemplate(
        "T_Crate",
        {{"name", "Crate"}, {"tag", "Supply"}, {"components", {{{"type", "Supply"}, {"LifeTime", 100}}}}});
    e.content().AddScene("MatchLevel",
                         {{"objects",
                           {{{"name", "SpawnPoints"},
                             {"children",
                              {{{"name", "S1"}, {"position", {-3, 1}}},
                               {{"name", "S2"}, {"position", {4, 2}}},
                               {{"name", "S3"}, {"position", {0, 5}}}}}},
                            {{"name", "Drops"},
                             {"children",
                              {{{"name", "D1"}, {"position", {-6, 3}}},
                               {{"name", "D2"}, {"position", {0, 3}}},
                               {{"name", "D3"}, {"position", {6, 3}}},
                               {{"name", "D4"}, {"position", {2, 8}}}}}},
                            {{"name", "HUD"},
                             {"components", {{{"type", "UICanvas"}}, {{"type", "RectTransform"}}}},
                             {"children", {text("Board"), text("Room"), text("Score")}}},
                            {{"name", "GameManager"},
                             {"components",
                              {{{"type", "GameManager"},
                                {"SpawnPointsParents", {{"ref", "SpawnPoints"}}},
                                {"initxt", {{"ref", "HUD/Board"}}}},
                               {{"type", "showscore"},
                                {"roomnama", {{"ref", "HUD/Room"}}},
                                {"txtscore", {{"ref", "HUD/Score"}}}}}}},
                            {{"name", "SupplyManager"},
                             {"components",
                              {{{"type", "NetworkView"}, {"sceneViewId", 1}},
                               {{"type", "SupplyManager"},
                                {"SupplyDropParents", {{"ref", "Drops"}}},
                                {"SupplyList", {{{"template", "T_Crate"}}}},
                                {"DropRate", 5},
                                {"DropAmount", 3}}}}}}}});
    if (!e.content().HasScene("Levels")) e.content().AddScene("Levels", {{"objects", J::array()}});
  }

  // Real milliseconds between rounds of frames; a busy match needs a few, or the server's
  // per-client message limit (counted in real time) cuts the clients off.
  int pace = 1;
  std::unique_ptr<LoopbackServer> server;
  std::string serverAddress;
  std::deque<Client> clients;

 private:
  std::chrono::milliseconds Pause() const { return std::chrono::milliseconds(server ? pace : 0); }

  std::filesystem::path root_;
  FramePump pump_ = FramePump::Over(clients);
};

}  // namespace bv::test
