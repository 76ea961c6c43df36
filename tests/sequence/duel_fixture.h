// The duel on the game's real content: one engine alone (offline) or several clients over a real
// room server on loopback, with helpers that read a token's record and its letter rows.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "../support/game_fixture.h"
#include "../support/loopback_server.h"
#include "../support/temp_dir.h"
#include "game_registry.h"
#include "platform/net/client.h"
#include "platform/physics/physics.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphics.h"
#include "sequence/duel_session.h"
#include "sequence/player_info.h"
#include "sequence/player_manager.h"

namespace bv::test {

using Assets::Scripts::PlayerInfo;
using Assets::Scripts::PlayerManager;

// The letters shown in one row (0 the sequence, 1 the stack) of a token's letter canvas, position
// by position; "?" where a position shows other than exactly one letter.
inline std::string ShownLetters(GameObject& token, int row) {
  static const char* kLetters[] = {"A", "T", "G", "C"};
  std::string out;
  Transform& canvas = *token.transform().GetChild(0);
  for (int p = 0; p < canvas.childCount(); ++p) {
    Transform& r = *canvas.GetChild(p)->GetChild(row);
    int shown = 0;
    std::string letter;
    for (int l = 0; l < r.childCount(); ++l)
      if (r.GetChild(l)->gameObject().activeSelf()) ++shown, letter = kLetters[l];
    if (shown == 1)
      out += letter;
    else if (shown > 1)
      out += "?";
  }
  return out;
}

inline GameObject* PanelChild(Engine& e, int child) {
  GameObject* panels = e.FindWithTag("WinPanel");
  return panels ? &panels->transform().GetChild(child)->gameObject() : nullptr;
}

inline std::string PanelText(Engine& e, int child) {
  GameObject* p = PanelChild(e, child);
  if (!p) return "(no panel)";
  auto* t = p->GetComponentInChildren<Text>(true);
  return t ? t->text : "(no text)";
}

inline int CountTagged(Engine& e, const std::string& tag) {
  return static_cast<int>(e.FindGameObjectsWithTag(tag).size());
}

// One engine in the duel scene, alone and offline.
class DuelAloneTest : public GameTest {
 protected:
  DuelAloneTest() : GameTest(5, "duel") {}
  void SetUp() override {
    GameTest::SetUp();
    NetworkClient::Of(*engine).SetNickName("Ann");
    ASSERT_TRUE(engine->LoadSceneNow("Duel"));
    Frames(3);
    token = engine->FindWithTag("Player");
    ASSERT_TRUE(token) << "the duel creates this client's token";
    info = token->GetComponent<PlayerInfo>();
    manager = token->GetComponent<PlayerManager>();
    body = token->GetComponent<Rigidbody2D>();
    ASSERT_TRUE(info && manager && body);
  }
  void SetRecord(const std::string& sequence, const std::string& stack, const std::string& current) {
    info->Sequence = sequence;
    info->Stack = stack;
    info->CurrentState = current;
    info->ChangeSprite();
    info->SetupSequence();
    info->UpdateStack();
  }
  // A pick-up laid on the token; the next physics steps register the touch.
  Ref<GameObject> DropOnToken(const std::string& resource) {
    Ref<GameObject> p = engine->Instantiate(resource, token->transform().position());
    Frames(3);
    return p;
  }
  void ClearPickups() {
    for (const char* tag : {"ResourceA", "ResourceT", "ResourceG", "ResourceC"})
      for (GameObject* p : engine->FindGameObjectsWithTag(tag)) engine->Destroy(p);
  }

  GameObject* token = nullptr;
  PlayerInfo* info = nullptr;
  PlayerManager* manager = nullptr;
  Rigidbody2D* body = nullptr;
};

// Clients over a room server on loopback, each in its own engine and data folder.
class DuelNetTest : public ::testing::Test {
 protected:
  struct Client {
    std::unique_ptr<Engine> engine;
    std::string nick;
    NetworkClient& net() const { return NetworkClient::Of(*engine); }
  };

  void SetUp() override {
    root_ = FreshTempDir("duel-net");
    std::string err;
    server = LoopbackServer::Start({}, &err);
    ASSERT_TRUE(server) << err;
  }
  void TearDown() override {
    clients.clear();
    server.reset();
    std::filesystem::remove_all(root_);
  }

  Client& AddClient(const std::string& nick) {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.dataDir = root_ / nick;
    std::filesystem::create_directories(cfg.dataDir);
    cfg.seed = static_cast<uint32_t>(21 + clients.size());
    cfg.echoLog = false;
    clients.push_back({std::make_unique<Engine>(cfg), nick});
    Engine& e = *clients.back().engine;
    EngineScope scope(e);
    InstallGame(e);
    e.log().StartCapture();
    return clients.back();
  }

  ::testing::AssertionResult RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
    return pump_.Until(done, maxFrames, std::chrono::milliseconds(1));
  }
  void RunFrames(int n) { pump_.Rounds(n, std::chrono::milliseconds(1)); }

  // This client's own token, and its copy of the other player's.
  static GameObject* OwnToken(Client& c) {
    for (GameObject* t : c.engine->FindGameObjectsWithTag("Player"))
      if (auto* v = t->GetComponent<NetworkView>(); v && v->isMine()) return t;
    return nullptr;
  }
  static GameObject* OtherToken(Client& c) {
    for (GameObject* t : c.engine->FindGameObjectsWithTag("Player"))
      if (auto* v = t->GetComponent<NetworkView>(); v && !v->isMine()) return t;
    return nullptr;
  }
  static std::string LogText(Client& c) {
    std::string all;
    for (auto& l : c.engine->log().Captured()) all += l.text + "\n";
    return all;
  }

  std::unique_ptr<LoopbackServer> server;
  std::deque<Client> clients;

 private:
  std::filesystem::path root_;
  FramePump pump_ = FramePump::Over(clients);
};

}  // namespace bv::test
