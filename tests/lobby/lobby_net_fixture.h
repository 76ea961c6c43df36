// Game engines (clients) on the real content in one process, with a room server and its web
// counter on loopback (ports the OS picks). Loops are bounded by frames.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/loopback_server.h"
#include "../support/temp_dir.h"
#include "game_registry.h"
#include "lobby/lobby_controller.h"
#include "lobby/lobby_ops.h"
#include "platform/core/engine.h"
#include "platform/net/client.h"
#include "platform/services/services.h"
#include "platform/ui/controls.h"
#include "server/web_counter.h"

namespace bv::test {

class LobbyNetTest : public ::testing::Test {
 public:
  struct Client {
    std::unique_ptr<Engine> engine;
    NetworkClient& net() const { return NetworkClient::Of(*engine); }
    LobbyController* lobby() const { return engine->FindObjectOfType<LobbyController>(); }
    // Also finds inactive objects below an active root.
    GameObject* Find(const std::string& path) const {
      size_t slash = path.find('/');
      GameObject* root = engine->Find(path.substr(0, slash));
      if (!root || slash == std::string::npos) return root;
      Transform* t = root->transform().Find(path.substr(slash + 1));
      return t ? &t->gameObject() : nullptr;
    }
    template <class T>
    T* At(const std::string& path) const {
      GameObject* go = Find(path);
      return go ? go->GetComponent<T>() : nullptr;
    }
    std::string Feedback() const { return At<Text>("Canvas/RoomPanel/Feedback")->text; }
    std::vector<GameObject*> Rows() const {
      std::vector<GameObject*> out;
      if (GameObject* holder = Find("Canvas/RoomPanel/Holder"))
        for (Transform* t : holder->transform().children())
          if (!t->gameObject().destroyed()) out.push_back(&t->gameObject());
      return out;
    }
  };

  // Presses a button of a client's screen as a tap would.
  static void Press(Client& c, GameObject* go) {
    ASSERT_TRUE(go);
    EngineScope scope(*c.engine);
    go->GetComponent<Button>()->Press();
  }

 protected:
  void SetUp() override { root_ = FreshTempDir("lobby"); }
  void TearDown() override {
    clients.clear();
    server_.reset();
    web_.Stop();
    std::filesystem::remove_all(root_);
  }

  void StartServer() {
    std::string err;
    server_ = LoopbackServer::Start({}, &err);
    ASSERT_TRUE(server_) << err;
    ASSERT_TRUE(web_.Start("127.0.0.1", 0, &err)) << err;
  }
  // The server goes away (its players hear it at once) and comes back on the same port, empty.
  void StopServer() { server_.reset(); }
  void StartServerAgain(uint16_t port) {
    std::string err;
    server_ = LoopbackServer::Start({}, &err, port);
    ASSERT_TRUE(server_) << err;
  }

  // A client with its own data folder; nothing listens at the default address, so a client with
  // no server stays unconnected instead of starting one inside itself.
  Client& AddClient(const std::string& name, const std::string& level = "Level1",
                    const std::string& version = BV_VERSION) {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.dataDir = root_ / ("client" + std::to_string(clients.size()));
    std::filesystem::create_directories(cfg.dataDir);
    cfg.seed = static_cast<uint32_t>(21 + clients.size());
    cfg.echoLog = false;
    clients.push_back({std::make_unique<Engine>(cfg)});
    Engine& e = *clients.back().engine;
    EngineScope scope(e);
    InstallGame(e);
    e.log().StartCapture();
    lobby::SetApplicationVersion(e, version);
    NetworkClient& n = NetworkClient::Of(e);
    n.settings().server = server_ ? server_->address() : "127.0.0.1:9";
    n.settings().connectTimeoutMs = 600;
    ServiceSettings s = Services::Of(e).settings();
    s.web.host = "http://127.0.0.1:" + std::to_string(web_.port() ? web_.port() : 9) + "/";
    Services::Of(e).SetSettings(s);
    if (!name.empty()) e.prefs().SetString("playerName", name);
    if (beforeLobby) beforeLobby(e);
    if (!level.empty()) e.prefs().SetString("stickman", level);
    EXPECT_TRUE(e.Instantiate("GameControl"));
    EXPECT_TRUE(e.LoadSceneNow("Home1"));
    return clients.back();
  }

  // Frames on every client (1/60 s of game time each) until done() or maxFrames, with a little
  // real time between rounds so the server's thread can relay.
  ::testing::AssertionResult RunUntil(const std::function<bool()>& done, int maxFrames = 900) {
    return pump_.Until(done, maxFrames, std::chrono::milliseconds(1));
  }
  void Frames(int n) { pump_.Rounds(n); }
  static bool InLobby(const Client& c) { return c.net().state() == ClientState::JoinedLobby; }

  // Runs on each new client's engine before its lobby loads.
  std::function<void(Engine&)> beforeLobby;
  std::filesystem::path root_;
  std::unique_ptr<LoopbackServer> server_;
  server::WebCounter web_;
  std::deque<Client> clients;
  FramePump pump_ = FramePump::Over(clients);
};

}  // namespace bv::test
