// The room server on ENet: connections (with a game version each), the default lobby, rooms and
// the relay of everything players send each other. Single-threaded: Poll runs on one thread.
#pragma once

#include <spdlog/logger.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/net/protocol.h"
#include "server/room.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;
typedef struct _ENetPacket ENetPacket;

namespace bv::server {

class SendBatch;
class ReceiveBatch;
class RoomDirectory;
struct HostState;

struct ServerConfig {
  std::string bind = "0.0.0.0";
  uint16_t port = net::kDefaultPort;  // 0: any free port (see RoomServer::port)
  int maxUsers = 2500;
  int maxRooms = 1000;    // per game version
  uint16_t httpPort = 0;  // web endpoints come later; 0 is off
  std::string logLevel = "info";
  int messagesPerSecond = 2000;   // per client; a client above it is disconnected
  double lobbyPushSeconds = 0.5;  // room lists and counts go to lobby clients at most this often
  // 0: relays leave at the end of each pass. Above 0: each client gets at most one datagram per
  // this many milliseconds (fewer bytes, more latency).
  double batchMs = 0;
  // Admission: a connection that says no hello in time is dropped; one address holds at most so
  // many connections (welcomed or not), handshakes still open and rooms it created.
  double helloSeconds = 3;
  double handshakeSeconds = 1.5;
  int peersPerAddress = 64;
  int handshakesPerAddress = 16;
  int roomsPerAddress = 32;
  // Bytes per second a client may send (bursts up to two seconds' worth), and what may wait
  // unsent for one client before it is dropped as not reading.
  int bytesPerSecond = 96 * 1024;
  int maxQueuedBytes = 4 << 20;
  // A lobby client gets a room list at most this many bytes per second (at least every
  // lobbyPushSeconds when small).
  int lobbyBytesPerSecond = 8 * 1024;
  // One host of a server set (see shard_set.h): the directory all hosts of the set publish to, where
  // rooms are looked up and placed. Null: this host is its own directory, as a lone server.
  std::shared_ptr<RoomDirectory> directory;
  std::string hostId;         // its name in the directory
  std::string publicAddress;  // what clients of other processes connect to ("": the one they used)
  bool ownsRooms = true;      // false: the front host, which only serves the lobby
  int capacity = 500;         // users it takes before new rooms and joins get "server full"
};

class RoomServer {
 public:
  explicit RoomServer(ServerConfig config, std::shared_ptr<spdlog::logger> log = nullptr);
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  // Binds the socket. False (with the reason) when the address is taken or bad.
  bool Start(std::string* error);
  // Waits up to timeoutMs for traffic, handles everything that arrived and sends the replies.
  void Poll(int timeoutMs);
  // Polls until stop becomes true.
  void Run(const std::atomic<bool>& stop);
  uint16_t port() const { return port_; }
  const std::string& hostId() const { return config_.hostId; }
  int capacity() const { return config_.capacity; }
  net::Stats stats() const;
  spdlog::logger& log() { return *log_; }
  const std::shared_ptr<spdlog::logger>& sharedLog() const { return log_; }

  // Feeds one payload as if a welcomed client had sent it (the fuzzer drives the decoder with it).
  void HandlePayloadForTest(const void* data, size_t size);

 private:
  struct Session {
    uint32_t id = 0;
    ENetPeer* peer = nullptr;
    std::string address, host;  // host: the address without its port
    bool welcomed = false;
    bool refused = false;  // told why at the hello; on its way out
    std::string version, nick;
    bool wantsLobby = false;
    Room* room = nullptr;
    int32_t actor = 0;
    std::unordered_map<uint32_t, std::string> names;  // the client's ids of remote-call names
    std::vector<bool> known;                          // room name ids this client was told
    net::Writer reliable, stream;
    // Instead of `stream` (then empty): this pass's shared_[sharedStream], a relayed stream
    // message whose one packet all its receivers get. -1: none.
    int sharedStream = -1;
    bool queued = false;    // in dirty_
    bool parked = false;    // its room entry waits (parked_)
    size_t notReading = 0;  // bytes ENet held for it when it was found not reading
    double tokens = 0, byteTokens = 0;
    std::chrono::steady_clock::time_point refill, lastFlush, connected, nextLobby;
  };
  using RoomKey = std::pair<std::string, std::string>;  // game version, room name

  struct Receivers;  // one handler per message kind (room_server_receive.cpp)

  // ---- transport (room_server.cpp) ----
  void HandleEvents(int serviceResult, ENetEvent& first);
  template <class M>
  void Send(Session& s, const M& m);
  template <class M>
  void Broadcast(Room& room, const M& m, int32_t except = 0);
  void MarkDirty(Session& s);
  // Appends messages encoded once for several receivers.
  void SendCopy(Session& s, const net::Writer& encoded, bool stream);
  // A stream message for several receivers: one ENet packet for all whose stream is otherwise
  // empty this pass (shared, made on first use), a copy for the others.
  // `shared`: the message's index in shared_, -1 until made.
  void SendStream(Session& s, const net::Writer& encoded, int& shared);
  // Moves a shared stream message into the session's own stream.
  void Unshare(Session& s);
  // Lets go of this pass's shared packets (ENet keeps those still queued).
  void ReleaseShared();
  Session* SessionOf(const RoomPlayer& p);
  void Flush();
  void FlushSession(Session& s);
  // What ENet holds unsent for the peer, in bytes.
  static size_t QueuedBytes(const ENetPeer* peer);

  // ---- admission and lobby (room_server_admission.cpp) ----
  void OnConnect(ENetPeer* peer);
  // Drops sessions without a hello in time and handshakes that never finish.
  void SweepAdmission();
  int PeersOf(const std::string& host) const;
  void Drop(Session& s, const std::string& reason);
  void Forget(Session& s, const char* why);
  void Refuse(Session& s, net::ErrorCode code, const char* text);
  void OnHello(Session& s, net::Hello& m);
  void OnJoinLobby(Session& s, net::JoinLobby& m);
  void OnSetNick(Session& s, net::SetNick& m);
  void OnStatsRequest(Session& s, net::StatsRequest& m);
  void OnProbe(Session& s, net::Probe& m);
  void PushLobby();
  void SendLobbyState(Session& s);
  int UsersOf(const std::string& version) const;

  // ---- the server set (room_server_set.cpp) ----
  // True when the entry was answered here (handed over or refused); false: this host takes it.
  bool RouteEntry(Session& s, const net::EnterRoom& m);
  // Answers a room entry with the failure for its mode (create, join or either).
  void FailEntry(Session& s, const net::EnterRoom& m, net::ErrorCode c);
  void HandOver(Session& s, const HostState& to, const net::EnterRoom& m);
  // The entry waits for the directory (a room name's claim); tried again when the directory moves.
  void Park(Session& s, const net::EnterRoom& m);
  void RetryParked();
  void PublishIfDue(bool force);
  void FillLobby(const std::string& version, net::RoomList& list, net::LobbyStats& counts);
  bool AtCapacity() const;

  // ---- receiving (room_server_receive.cpp) ----
  // Every datagram passes here: size, decoding, the sender's budget and each message's checks,
  // then Handle.
  void OnReceive(Session& s, const uint8_t* data, size_t size, uint8_t channel);
  bool Spend(Session& s, size_t messages, size_t bytes);
  // Empty when the message may be handled, else why the sender is dropped.
  std::string Check(const Session& s, const net::Message& m, uint8_t channel) const;
  void Handle(Session& s, net::Message& m);

  // ---- rooms (room_server_rooms.cpp) ----
  void OnEnterRoom(Session& s, net::EnterRoom& m);
  void JoinInto(Session& s, Room& room, bool created);
  void LeaveCurrentRoom(Session& s);
  void OnLeaveRoom(Session& s, net::LeaveRoom& m);
  void OnAddBot(Session& s, net::AddBot& m);
  void OnRemoveBot(Session& s, net::RemoveBot& m);
  // The bot leaves its room on every client.
  void RemoveBot(Room& room, int32_t bot);
  void OnSetRoomOpen(Session& s, net::SetRoomOpen& m);
  void OnSetProps(Session& s, net::SetProps& m);
  static bool MayWriteProps(const Room& room, int32_t writer, const net::SetProps& m);
  template <class Pred>
  int RoomsWhere(Pred pred) const {
    int n = 0;
    for (auto& [key, r] : rooms_)
      if (pred(*r)) ++n;
    return n;
  }
  void OnSetScene(Session& s, net::SetScene& m);

  // ---- relay (room_server_relay.cpp) ----
  void OnSpawn(Session& s, net::Spawn& m);
  void OnDespawn(Session& s, net::Despawn& m);
  void OnDespawnPlayer(Session& s, net::DespawnPlayer& m);
  void OnDefineName(Session& s, net::DefineName& m);
  void OnCall(Session& s, net::Call& m);
  void OnStream(Session& s, net::Stream& m);
  void SendCall(Session& s, uint32_t nameId, const std::string& method, const net::Writer& encoded);

  ServerConfig config_;
  std::shared_ptr<spdlog::logger> log_;
  ENetHost* host_ = nullptr;
  std::unique_ptr<SendBatch> batch_;        // this pass's datagrams, sent together
  std::unique_ptr<ReceiveBatch> received_;  // datagrams read together, handed to ENet one by one
  uint16_t port_ = 0;
  uint32_t nextSession_ = 1;
  std::unordered_map<uint32_t, std::unique_ptr<Session>> sessions_;
  std::unordered_map<std::string, int> perAddress_;  // sessions with a peer, by address
  std::vector<uint32_t> dirty_;                      // sessions with something to send
  std::vector<uint32_t> stuck_;  // sessions found not reading, dropped at the end of the pass
  net::Writer scratch_;
  struct SharedPacket {
    ENetPacket* packet;  // held (one reference) until the pass ends
    size_t count;        // messages in it
  };
  std::vector<SharedPacket> shared_;
  std::map<RoomKey, std::unique_ptr<Room>> rooms_;
  std::set<std::string> lobbyDirty_;
  std::unordered_set<uint32_t> lobbyStale_;  // lobby sessions owed a fresh room list
  std::chrono::steady_clock::time_point lastLobbyPush_, started_, lastSweep_;
  std::unordered_map<ENetPeer*, std::chrono::steady_clock::time_point> handshakes_;
  int welcomed_ = 0;
  mutable net::Stats stats_;
  // The polling thread's CPU clock (busy time), known from the first poll.
  bool pollThreadKnown_ = false;
  clockid_t pollClock_{};
  uint64_t pollCpuFrom_ = 0;
  mutable uint64_t busyMicros_ = 0;  // as last read
  bool setDirty_ = true;             // something the directory shows changed since the last publish
  bool publishNow_ = false;          // a user left a room: published this pass
  uint64_t seenGeneration_ = 0;
  bool directoryMoved_ = false;
  std::vector<std::pair<std::string, std::string>>
      arrivals_;  // (version, room) since the last publish  // other hosts changed what the lobby shows
  std::chrono::steady_clock::time_point lastPublish_;
  struct Parked {
    uint32_t session;
    net::EnterRoom entry;
    std::chrono::steady_clock::time_point until;
  };
  std::vector<Parked> parked_;
  bool claimsMoved_ = false;
  bool retrying_ = false;  // a parked entry is being tried again, until retryUntil_
  std::chrono::steady_clock::time_point retryUntil_;
};

}  // namespace bv::server
