// A real room server on loopback (its own thread, a port the OS picks) and several engines, one
// per client, in one test process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/loopback_server.h"
#include "../support/raw_peer.h"
#include "game_registry.h"
#include "platform/net/client.h"
#include "platform/net/net_behaviour.h"

namespace bv::test {

// Records the room events it hears.
class EventLog : public NetBehaviour {
  BV_BEHAVIOUR(EventLog)
 public:
  // Kept in arrival order and not cleared here, so Has also finds an event from long before. A
  // test that waits for a repeat has to clear the list first or count the entries.
  std::vector<std::string> events;
  bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
  void OnConnectedToMaster() override { events.push_back("Connected"); }
  void OnJoinedLobby() override { events.push_back("JoinedLobby"); }
  void OnCreatedRoom() override { events.push_back("Created"); }
  void OnJoinedRoom() override { events.push_back("Joined"); }
  // The code goes in as its number, so a test builds the text it expects from net::ErrorCode with
  // the same cast.
  void OnCreateRoomFailed(net::ErrorCode c, const std::string&) override {
    events.push_back("CreateFailed:" + std::to_string(static_cast<int>(c)));
  }
  void OnJoinRoomFailed(net::ErrorCode c, const std::string&) override {
    events.push_back("JoinFailed:" + std::to_string(static_cast<int>(c)));
  }
  void OnLeftRoom() override { events.push_back("Left"); }
  void OnPlayerEnteredRoom(const NetPlayer& p) override {
    events.push_back("Entered:" + std::to_string(p.ref.actor));
  }
  void OnPlayerLeftRoom(const NetPlayer& p) override {
    events.push_back("PlayerLeft:" + std::to_string(p.ref.actor));
  }
  void OnMasterClientSwitched(PlayerRef p) override { events.push_back("Master:" + std::to_string(p.actor)); }
  void OnPlayerPropertiesUpdate(PlayerRef p, const net::Properties&) override {
    events.push_back("Props:" + std::to_string(p.actor));
  }
  // A failed connection is logged apart from the disconnect that follows it: an unreachable server
  // leaves both "Failed:ServerUnreachable" and "Disconnected:ServerUnreachable".
  void OnConnectionFailed(DisconnectCause c) override {
    events.push_back(std::string("Failed:") + DisconnectCauseName(c));
  }
  void OnDisconnected(DisconnectCause c) override {
    events.push_back(std::string("Disconnected:") + DisconnectCauseName(c));
  }
  void OnMaxUsersReached() override { events.push_back("MaxUsers"); }
};

// The networked test object: remote calls of a few argument types and a two-value stream.
class Fighter : public Behaviour {
  BV_BEHAVIOUR(Fighter)
 public:
  std::vector<std::string> calls;  // "Name(arg) from N", in arrival order
  int32_t health = 100;
  std::string label;
  // Each health value read from the stream, in order; health itself keeps just the latest.
  std::vector<int32_t> healthSeen;
  int sceneLoadsAtAwake = 0;
  std::string sceneAtAwake;

  // Binds the handlers to the names that tests pass to Rpc. A renamed handler needs its string
  // changed here and in the tests' expected call texts.
  void Awake() override {
    sceneAtAwake = engine().sceneName();
    auto* v = GetComponent<NetworkView>();
    v->RegisterRpc("Count", this, &Fighter::Count);
    v->RegisterRpc("SetupPlayerName", this, &Fighter::SetupPlayerName);
    v->RegisterRpc("SpawnBullet1", this, &Fighter::SpawnBullet1, {.senderArg = 0});
    v->RegisterRpc("Ping", this, &Fighter::Ping);
    v->AddStream(
        this,
        [this](StreamWriter& w) {
          w.Send(health);
          w.Send(label);
        },
        [this](StreamReader& r) {
          // Reads in the order the writer above sends: health first, then label. A value added to
          // one side must be added at the same place on the other.
          health = r.Receive<int>();
          healthSeen.push_back(health);
          label = r.Receive<std::string>();
        });
  }
  NetworkView& view() { return *GetComponent<NetworkView>(); }
  // Asked for inside a handler, while the view still knows whose call is running; the handlers
  // store the text instead of looking the sender up later.
  std::string From() { return " from " + std::to_string(view().rpcSender().actor); }
  void Count(int n) { calls.push_back("Count(" + std::to_string(n) + ")" + From()); }
  void SetupPlayerName(const std::string& s) { calls.push_back("SetupPlayerName(" + s + ")" + From()); }
  void SpawnBullet1(PlayerRef p) {
    calls.push_back("SpawnBullet1(" + std::to_string(p.actor) + ")" + From());
  }
  void Ping() { calls.push_back("Ping()" + From()); }
};

// One player: an engine of its own with its own copies of the networked objects. events points at
// a component living in that engine, so it is valid only as long as the engine.
struct Client {
  std::unique_ptr<Engine> engine;
  EventLog* events = nullptr;
  NetworkClient& net() { return NetworkClient::Of(*engine); }
  // Finds this engine's copy of the fighter owned by actor. It is null until that copy has
  // arrived, so waiting predicates test the pointer before they read calls.
  Fighter* FighterOf(int actor) {
    for (auto* f : engine->FindObjectsOfType<Fighter>())
      if (f->view().owner().actor == actor) return f;
    return nullptr;
  }
  size_t FighterCount() { return engine->FindObjectsOfType<Fighter>().size(); }
};

class NetTest : public ::testing::Test {
 protected:
  // Has to run before AddClient, which reads the server's address, unless a derived fixture has
  // filled address_.
  void StartServer(server::ServerConfig cfg = {}) {
    std::string err;
    server_ = LoopbackServer::Start(cfg, &err);
    ASSERT_TRUE(server_) << err;
  }
  void TearDown() override {
    PrintLogsIfFailed();
    // Clients go first, while the server they are connected to still exists; their logs were
    // printed above because they are destroyed along with the engines.
    clients_.clear();
    server_.reset();
  }
  // What each client logged, when the test failed: the why of most failures is in there.
  void PrintLogsIfFailed() {
    if (!HasFailure()) return;
    for (auto& c : clients_)
      for (auto& l : c->engine->log().Captured())
        std::printf("  [%s] %s\n", c->net().nickName().c_str(), l.text.c_str());
  }
  // A server set under test puts its front host's address here.
  std::string Address() const { return address_.empty() ? server_->address() : address_; }

  // Builds a client ready to play and, by default, returns once it is connected. Pass connect =
  // false when the test changes the settings first or expects the connection to be refused.
  Client& AddClient(const std::string& nick, const std::string& version = "1.0", bool connect = true) {
    auto c = std::make_unique<Client>();
    EngineConfig cfg;
    cfg.seed = 3;
    // Nothing is echoed during the run; the log is captured below and printed only if the test
    // fails.
    cfg.echoLog = false;
    c->engine = std::make_unique<Engine>(cfg);
    EngineScope scope(*c->engine);
    InstallNetwork(*c->engine);
    c->engine->registry().Register<EventLog>();
    c->engine->registry().Register<Fighter>();
    auto& content = c->engine->content();
    content.AddTemplate("TestFighter", {{"name", "TestFighter"},
                                        {"components", {{{"type", "NetworkView"}}, {{"type", "Fighter"}}}}});
    content.AddScene("Lobby", {{"objects", nlohmann::json::array()}});
    content.AddScene("Arena", {{"objects", {{{"name", "Ground"}}}}});
    c->engine->log().StartCapture();
    c->engine->LoadSceneNow("Lobby");
    GameObject& go = c->engine->CreateObject("events");
    c->events = &go.AddComponent<EventLog>();
    // Keeps the event log across scene loads; otherwise the events pointer would dangle after a
    // change of scene.
    c->engine->DontDestroyOnLoad(&go);
    auto& net = c->net();
    net.settings().server = Address();
    net.settings().connectTimeoutMs = 2000;
    net.SetSendRate(120);
    net.SetSerializationRate(60);
    net.SetNickName(nick);
    // Stored before connecting because the pump runs the clients in this list, and an unlisted one
    // would get no frames to connect in. Only the pointer moves, so net stays valid.
    clients_.push_back(std::move(c));
    Client& ref = *clients_.back();
    if (connect) {
      net.ConnectUsingSettings(version);
      // EXPECT, since an ASSERT cannot be used in a function that returns a value; the client is
      // returned even when it did not connect.
      EXPECT_TRUE(PumpUntil([&ref] { return ref.events->Has("Connected"); })) << nick << " did not connect";
    }
    return ref;
  }

  // Runs a frame on every client until pred holds; bounded by frame count.
  ::testing::AssertionResult PumpUntil(const std::function<bool()>& pred, int maxFrames = 1500) {
    // The result carries over to ASSERT_TRUE and also converts to bool, as JoinRoom uses it.
    return pump_.Until(pred, maxFrames, std::chrono::microseconds(500));
  }
  void Pump(int frames) { pump_.Rounds(frames); }
  // Lets in-flight traffic settle: a few rounds of frames with real time between them.
  void Settle(int rounds = 30) { pump_.Rounds(rounds, std::chrono::milliseconds(2)); }
  // Returns when c itself is in the room. The other members may not have heard of it yet, so a
  // test that looks at them has to wait on their side too.
  bool JoinRoom(Client& c, const std::string& room, int maxPlayers = 5) {
    c.net().JoinOrCreateRoom(room, {.maxPlayers = maxPlayers});
    return PumpUntil([&c] { return c.net().inRoom(); });
  }

  std::unique_ptr<LoopbackServer> server_;
  // Empty means the address of server_ is used.
  std::string address_;
  std::vector<std::unique_ptr<Client>> clients_;
  // Declared after clients_ because its initialiser uses that list, and members are built in order
  // of declaration. The list is still empty at that point; clients added later are pumped as well.
  FramePump pump_ = FramePump::Over(clients_);
};

}  // namespace bv::test
