// The multiplayer client, one per engine: connection with a game version, the default lobby, rooms,
// players and their properties, networked objects, networked scene loads, remote calls and state
// streams. Network events are delivered in BeginFrame, between frames; what the game sends goes out
// in LateFrame at the send rate, all of one flush in one datagram.
//
//   auto& net = NetworkClient::Of(engine);
//   net.SetSendRate(120); net.SetSerializationRate(60); net.SetAutomaticallySyncScene(true);
//   net.ConnectUsingSettings(BV_VERSION);           // empty settings().server: the built-in default
//   ... OnConnectedToMaster -> net.JoinLobby(); net.JoinOrCreateRoom("Level3", {.maxPlayers = 5});
//   ... OnJoinedRoom -> net.LoadLevel("Level3");
//   net.Instantiate("stickman", pos);  net.SetPlayerProperties(net.localPlayer(), {{"Kills", 0}});
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/net/embedded.h"
#include "platform/net/link.h"
#include "platform/net/protocol.h"
#include "platform/net/repeat_filter.h"
#include "platform/net/view.h"
#include "platform/net/view_host.h"

namespace bv {

// Detailed states; the lobby and status screens print their names.
enum class ClientState {
  PeerCreated,
  ConnectingToMaster,
  Authenticating,
  ConnectedToMaster,
  JoiningLobby,
  JoinedLobby,
  Joining,
  Joined,
  Leaving,
  Disconnecting,
  Disconnected,
};
const char* ClientStateName(ClientState s);

enum class ConnectionState { Disconnected, Connecting, Connected, Disconnecting };
const char* ConnectionStateName(ConnectionState s);

enum class DisconnectCause {
  None,
  DisconnectByClient,
  ServerUnreachable,  // no answer while connecting
  ConnectionLost,     // an established connection timed out
  DisconnectByServer,
  MaxUsersReached,
  VersionMismatch,
};
const char* DisconnectCauseName(DisconnectCause c);

struct NetSettings {
  // "host:port" or "host" (default port). Empty: 127.0.0.1 at the default port, and when nothing
  // answers there the built-in server is started inside the game.
  std::string server;
  uint32_t connectTimeoutMs = 3000;
  uint32_t probeTimeoutMs = 800;  // how long the empty setting waits for a server on loopback
  uint32_t dropTimeoutMs = 10000;
  // After a lost link or a failed attempt (not after Disconnect), connect again 1, 2, 4 ... up to
  // reconnectMaxSeconds of game time later.
  bool reconnect = false;
  double reconnectMaxSeconds = 30;
  // A player whose link was lost in a room and who is back within this many seconds is put back
  // into that room when it still exists.
  double rejoinSeconds = 30;
};

// Seconds before retry number `attempt` (1, 2, ...): 1, 2, 4 ... up to maxSeconds.
double ReconnectDelay(int attempt, double maxSeconds);

struct RoomOptions {
  int maxPlayers = 0;  // 0: the server's largest room
};

struct RoomInfo {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  bool open = true;
};

struct NetPlayer {
  PlayerRef ref;
  std::string nickName;
  net::Properties props;
  bool isLocal = false;
  PlayerRef controller;  // a bot: the player whose client drives it
};

class NetworkClient : public EngineSystem, public ViewHost {
 public:
  explicit NetworkClient(Engine& engine);
  ~NetworkClient() override;
  // The engine's client, added on first use.
  static NetworkClient& Of(Engine& engine);

  // ---- settings ----
  NetSettings& settings() { return settings_; }
  void SetSendRate(int perSecond) { sendRate_ = std::max(1, perSecond); }
  int sendRate() const { return sendRate_; }
  void SetSerializationRate(int perSecond) { streamRate_ = std::max(1, perSecond); }
  int serializationRate() const { return streamRate_; }
  void SetAutomaticallySyncScene(bool on) { autoSync_ = on; }
  bool automaticallySyncScene() const { return autoSync_; }
  void SetEmbeddedServerFactory(net::EmbeddedServerFactory f) { embeddedFactory_ = std::move(f); }
  bool embeddedServerRunning() const { return embedded_ != nullptr; }

  // ---- connection ----
  // Starts connecting (answers arrive as events). False when already connected or connecting.
  bool ConnectUsingSettings(std::string gameVersion);
  void Disconnect();
  // Drops the link (with a goodbye) and connects again with the current settings and game version,
  // as to another server.
  bool Reconnect();
  // A retry after a lost link is waiting (settings().reconnect).
  bool reconnecting() const { return retrying_; }
  int reconnectAttempt() const { return attempt_; }
  double secondsUntilReconnect() const;
  // The waiting retry goes at the next frame.
  void ReconnectNow();
  // True once this client has been welcomed by a server since it started or last chose one.
  bool everConnected() const { return everWelcomed_; }
  // The room the client goes back into on reconnecting (empty when none).
  const std::string& rejoinRoom() const { return rejoin_.room; }
  // The link goes as a lost network takes it: no goodbye, then what follows a lost connection.
  // For tests and tools.
  void SimulateLinkLoss();
  // The link's smoothed round trip in milliseconds (0 when not connected).
  uint32_t roundTripMs() const;
  ClientState state() const { return state_; }
  const char* stateName() const { return ClientStateName(state_); }
  ConnectionState connectionState() const;
  bool connected() const { return connectionState() == ConnectionState::Connected; }
  std::string serverAddress() const { return address_; }
  const std::string& gameVersion() const { return gameVersion_; }
  // Offline: the same calls with no server; rooms are joined at once, this client is master and
  // every call loops back.
  bool offlineMode() const { return offline_; }
  void SetOfflineMode(bool on);

  // ---- lobby ----
  bool JoinLobby();
  bool insideLobby() const { return inLobby_; }
  const std::vector<RoomInfo>& roomList() const { return roomList_; }
  int playersOnline() const { return playersOnline_; }
  int roomCount() const { return roomCount_; }

  // ---- rooms ----
  bool CreateRoom(const std::string& name, RoomOptions opts = {});
  bool JoinRoom(const std::string& name);
  bool JoinOrCreateRoom(const std::string& name, RoomOptions opts = {});
  // With becomeInactive the server may keep the player's place; the game's rooms keep none.
  bool LeaveRoom(bool becomeInactive = true);
  bool inRoom() const { return room_.has_value(); }
  const RoomInfo* currentRoom() const { return room_ ? &*room_ : nullptr; }
  bool SetRoomOpen(bool open);

  // ---- players ----
  PlayerRef localPlayer() const override { return PlayerRef(localActor_); }
  const NetPlayer* FindPlayer(PlayerRef p) const;
  std::vector<PlayerRef> playerList() const;  // join order
  bool isMasterClient() const { return inRoom() && master_ == localActor_; }
  PlayerRef masterClient() const override { return PlayerRef(master_); }
  const std::string& nickName() const { return nick_; }
  void SetNickName(std::string nick);
  std::string NickName(PlayerRef p) const;
  // A player sets its own properties, the master anyone's, and anyone may credit a kill ("Kills"
  // one more than it is); the server drops other writes. A null value removes a key. Applied here
  // at once and on every client when the server relays it.
  bool SetPlayerProperties(PlayerRef p, const net::Properties& props);
  const NetValue* PlayerProperty(PlayerRef p, std::string_view key) const;
  // Offline only: one more player in the room, driven on this client (a bot). Null outside an
  // offline room or when the room is full.
  PlayerRef AddOfflinePlayer(const std::string& nick);
  // Online, the master only: asks for a bot in a free place of the room, driven by this client. It
  // arrives as a player entering the room (controller: this client's player). False when this
  // client may not ask.
  bool AddBot(const std::string& nick);
  // Takes a bot this client drives out of the room.
  bool RemoveBot(PlayerRef bot);
  // The player whose client drives p (p itself for a player; none when p is not in the room).
  PlayerRef ControllerOf(PlayerRef p) const;
  bool IsBot(PlayerRef p) const { return ControllerOf(p) && ControllerOf(p) != p; }
  std::vector<PlayerRef> BotsOf(PlayerRef controller) const;

  // ---- networked objects and scenes ----
  // Creates the named template on every client; this client owns it. Null when the name is not a
  // template of the build.
  GameObject* Instantiate(std::string_view resource, Vec3 position, float rotation = 0, int group = 0);
  // Destroys a networked object on every client (its owner, or the master for objects of players
  // who left and for scene objects).
  bool Destroy(GameObject& go);
  bool DestroyPlayerObjects(PlayerRef p);
  // Loads a scene; the master client's load becomes the room's scene when scene sync is on.
  bool LoadLevel(std::string_view scene);
  NetworkView* FindView(uint32_t viewId) const;

  // Handles one payload as if the server had sent it: decoded and checked as the link does, then
  // delivered (the client fuzzer drives a real engine's client with it).
  void HandlePayloadForTest(const void* data, size_t size);

  // ---- EngineSystem ----
  void BeginFrame() override;
  void LateFrame() override;
  void OnObjectDestroyed(GameObject& go) override;
  void OnSceneLoaded() override;

  // ---- ViewHost ----
  void RegisterView(NetworkView& v) override;
  void UnregisterView(NetworkView& v) override;
  void ClaimSpawn(NetworkView& v) override;
  void SendRpc(NetworkView& v, std::string_view name, RpcTarget target, std::vector<NetValue> args) override;
  bool online() const override { return !offline_ && room_.has_value(); }

 private:
  struct Receivers;  // one handler per message kind (client_receive.cpp)

  template <class F>
  void Emit(F&& f);
  void Later(std::function<void()> fn) { later_.push_back(std::move(fn)); }

  // ---- the link (client_connection.cpp) ----
  bool StartLink(uint32_t timeoutMs);
  bool BeginConnecting();
  void CloseLink();
  void Service();
  void OnLinkDown();
  // Held state-like calls go out before anything queued after them.
  template <class M>
  void Queue(const M& m) {
    ReleaseHeld();
    net::Writer one;
    one.Add(m);
    QueueEncoded(one);
  }
  void QueueEncoded(const net::Writer& one);
  void ReleaseHeld();
  void QueueStream(const net::Stream& m);
  void Flush();
  void OnWelcome(net::Welcome& m);
  void OnRefused(net::Refused& m);
  void OnMoveTo(net::MoveTo& m);
  void ReturnHome();

  // ---- reconnecting (client_reconnect.cpp) ----
  void ScheduleReconnect(DisconnectCause cause);
  void CancelReconnect();
  void RunReconnect();
  void RejoinAfterWelcome();

  // ---- receiving (client_receive.cpp) ----
  void Deliver();
  void Handle(net::Message& m);

  // ---- lobby, rooms, players (client_rooms.cpp) ----
  void EnterOfflineRoom(const std::string& name, int maxPlayers, bool created);
  bool CanEnterRoom(const char* what) const;
  bool EnterRoom(const char* what, const std::string& name, int maxPlayers, net::JoinMode mode);
  void ClearRoom(bool emitLeft);
  NetPlayer* FindPlayerMutable(int32_t actor);
  void OnLobbyJoined(net::LobbyJoined& m);
  void OnRoomList(net::RoomList& m);
  void OnLobbyStats(net::LobbyStats& m);
  void OnRoomJoined(net::RoomJoined& m);
  void OnOpFailed(net::OpFailed& m);
  void OnRoomLeft(net::RoomLeft& m);
  void OnPlayerEntered(net::PlayerEntered& m);
  void OnPlayerLeft(net::PlayerLeft& m);
  void OnMasterSwitched(net::MasterSwitched& m);
  void OnNickChanged(net::NickChanged& m);
  void OnPropsChanged(net::PropsChanged& m);

  // ---- objects, calls, streams, scenes (client_views.cpp) ----
  void DestroyLocal(GameObject& go);
  void DestroyObjectsOf(int32_t actor);
  bool StartSceneLoad(const std::string& scene);
  void WriteStreams(double now);
  void OnSpawned(net::Spawned& m);
  void OnDespawned(net::Despawned& m);
  void OnPlayerDespawned(net::PlayerDespawned& m);
  void OnDefineName(net::DefineName& m);
  void OnCalled(net::Called& m);
  void OnStreamed(net::Streamed& m);
  void OnSceneChanged(net::SceneChanged& m);

  Engine& engine_;
  NetSettings settings_;
  int sendRate_ = 20, streamRate_ = 10;
  bool autoSync_ = false;
  net::EmbeddedServerFactory embeddedFactory_;
  std::unique_ptr<net::EmbeddedServer> embedded_;

  ClientState state_ = ClientState::PeerCreated;
  bool offline_ = false;
  std::string gameVersion_, address_, nick_;
  std::string home_;  // the server first reached, before any hand-over to a room host
  net::Link link_;
  bool linkUp_ = false, welcomed_ = false, userDisconnect_ = false, probing_ = false;
  net::Writer reliable_, stream_;
  net::RepeatFilter repeats_;
  net::OutgoingNames outNames_;
  double nextFlush_ = 0, nextStream_ = 0;
  uint32_t lastDisconnectData_ = 0;
  DisconnectCause refused_ = DisconnectCause::None;
  // A room entry handed over to another room host: sent there once welcomed.
  std::optional<net::EnterRoom> handover_;
  bool movePending_ = false;  // the link closes for the hand-over, not for good
  int handovers_ = 0;         // of the current room entry; a server sending it around stops here

  bool retrying_ = false, everWelcomed_ = false, rejoining_ = false;
  int attempt_ = 0;
  double retryAt_ = 0;
  struct Rejoin {
    std::string room;
    double lostAt = 0;
  } rejoin_;

  bool inLobby_ = false;
  std::vector<RoomInfo> roomList_;
  int playersOnline_ = 0, roomCount_ = 0;

  std::optional<RoomInfo> room_;
  std::vector<NetPlayer> players_;
  int32_t localActor_ = 0, master_ = 0;
  std::string roomScene_;
  uint32_t nextView_ = 1;
  net::IncomingNames inNames_{8192};  // the room's names, defined by the server
  std::unordered_map<uint32_t, Ref<NetworkView>> views_;

  struct SpawnClaim {
    uint32_t viewId = 0;
    PlayerRef owner;
    Ref<NetworkView> view;
  };
  std::optional<SpawnClaim> claim_;

  std::deque<net::Message> inbox_;
  bool holding_ = false;  // a scene is loading: room messages wait for it
  std::vector<std::function<void()>> later_;
};

// Registers the network behaviours (NetworkView, NetworkTransform) with the engine's registry.
void InstallNetwork(Engine& engine);

}  // namespace bv
