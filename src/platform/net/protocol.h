// The wire protocol between the game and the room server.
//
// A datagram's payload is a msgpack stream of messages, each written as two objects: the kind
// (the index of the message type in `Message`) and the message's fields as an array. Every message
// type below is described once by its struct and BV_WIRE_FIELDS; nothing is packed by hand.
// Channel 0 is reliable and ordered, channel 1 (state streams) unreliable and sequenced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/value.h"

// Names a message's fields in wire order; their coding lives in the protocol's .cpp files.
#define BV_WIRE_FIELDS(...)      \
  using IsWireStruct = void;     \
  template <class F>             \
  void WireFields(F&& f) {       \
    f(__VA_ARGS__);              \
  }                              \
  template <class F>             \
  void WireFields(F&& f) const { \
    f(__VA_ARGS__);              \
  }

namespace bv::net {

template <class T>
concept WireStruct = requires {
  typename T::IsWireStruct;
};

// Raised whenever a message changes meaning; a server refuses clients of another version.
constexpr uint32_t kProtocolVersion = 4;
constexpr uint16_t kDefaultPort = 24170;
constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kStreamChannel = 1;
constexpr size_t kChannelCount = 2;

// View ids: the owner's actor number in the high half, a per-owner counter in the low half.
// Scene views (owned by the room's master client) use actor 0.
constexpr uint32_t kViewsPerActor = 1u << 16;
inline int32_t ViewOwnerActor(uint32_t viewId) { return static_cast<int32_t>(viewId / kViewsPerActor); }

struct Limits {
  static constexpr size_t kNick = 32;
  static constexpr size_t kRoomName = 64;
  static constexpr size_t kGameVersion = 32;
  static constexpr size_t kResourceName = 64;  // templates, scenes, remote-call names
  static constexpr size_t kPropKey = 32;
  static constexpr size_t kPropsPerWrite = 16;
  static constexpr size_t kPropsPerPlayer = 32;
  static constexpr size_t kArgs = 16;
  static constexpr size_t kStreamValues = 32;
  static constexpr size_t kNamesPerPeer = 512;
  static constexpr size_t kClientDatagram = 8 * 1024;  // what a client may send in one packet
  static constexpr int32_t kMaxPlayers = 16;
  static constexpr size_t kMessagesPerDatagram = 256;
};

using Properties = std::map<std::string, NetValue>;

enum class JoinMode : uint8_t { Create = 0, Join = 1, JoinOrCreate = 2 };
enum class Target : uint8_t { All = 0, AllBuffered = 1, AllViaServer = 2, Others = 3, OthersBuffered = 4 };
enum class Op : uint8_t { Hello = 0, JoinLobby, CreateRoom, JoinRoom, JoinOrCreateRoom, LeaveRoom, Other };
enum class ErrorCode : uint8_t {
  None = 0,
  RoomFull,
  RoomClosed,
  RoomMissing,
  NameTaken,
  BadName,
  TooManyRooms,
  AlreadyInRoom,
  NotAllowed,
  VersionMismatch,
  MaxUsers,
  ServerFull,  // every room host of the server is at its capacity
};
const char* ErrorText(ErrorCode code);

struct PlayerEntry {
  int32_t actor = 0;
  std::string nick;
  Properties props;
  int32_t controller = 0;  // a bot: the player whose client drives it; 0 for a player
  BV_WIRE_FIELDS(actor, nick, props, controller);
};
struct RoomEntry {
  std::string name;
  int32_t players = 0;
  int32_t maxPlayers = 0;
  bool open = true;
  BV_WIRE_FIELDS(name, players, maxPlayers, open);
};

// ---- client to server ----
struct Hello {
  uint32_t protocol = kProtocolVersion;
  std::string gameVersion;
  std::string nick;
  BV_WIRE_FIELDS(protocol, gameVersion, nick);
};
struct JoinLobby {
  bool join = true;  // false leaves it
  BV_WIRE_FIELDS(join);
};
struct EnterRoom {
  std::string name;
  int32_t maxPlayers = 0;
  uint8_t mode = 0;  // JoinMode
  BV_WIRE_FIELDS(name, maxPlayers, mode);
};
struct LeaveRoom {
  bool becomeInactive = false;
  BV_WIRE_FIELDS(becomeInactive);
};
struct SetNick {
  std::string nick;
  BV_WIRE_FIELDS(nick);
};
struct SetRoomOpen {
  bool open = true;
  BV_WIRE_FIELDS(open);
};
struct SetProps {
  int32_t actor = 0;
  Properties props;
  BV_WIRE_FIELDS(actor, props);
};
struct Spawn {
  uint32_t viewId = 0;
  std::string resource;
  Vec3 position;
  float rotation = 0;
  BV_WIRE_FIELDS(viewId, resource, position, rotation);
};
struct Despawn {
  uint32_t viewId = 0;
  BV_WIRE_FIELDS(viewId);
};
struct DespawnPlayer {
  int32_t actor = 0;
  BV_WIRE_FIELDS(actor);
};
// Both ways: a remote-call name and the short id that stands for it from now on on this link.
struct DefineName {
  uint32_t id = 0;
  std::string name;
  BV_WIRE_FIELDS(id, name);
};
struct Call {
  uint32_t viewId = 0;
  uint32_t method = 0;
  uint8_t target = 0;  // Target
  std::vector<NetValue> args;
  BV_WIRE_FIELDS(viewId, method, target, args);
};
struct Stream {
  uint32_t viewId = 0;
  std::vector<NetValue> values;
  BV_WIRE_FIELDS(viewId, values);
};
struct SetScene {
  std::string name;
  BV_WIRE_FIELDS(name);
};
// The room's master adds a bot to a free place of the room: a member with no link of its own that
// the master's client drives. A player entering a full room takes the place of the newest bot, and
// a master's bots leave with it.
struct AddBot {
  std::string nick;
  BV_WIRE_FIELDS(nick);
};
struct RemoveBot {
  int32_t actor = 0;
  BV_WIRE_FIELDS(actor);
};
struct StatsRequest {
  uint8_t unused = 0;
  BV_WIRE_FIELDS(unused);
};

// ---- server to client (relayed messages carry the sender stamped by the server) ----
struct Welcome {
  uint32_t protocol = kProtocolVersion;
  BV_WIRE_FIELDS(protocol);
};
struct Refused {
  uint8_t code = 0;  // ErrorCode
  std::string text;
  BV_WIRE_FIELDS(code, text);
};
struct LobbyJoined {
  bool joined = true;
  BV_WIRE_FIELDS(joined);
};
struct RoomList {
  std::vector<RoomEntry> rooms;
  BV_WIRE_FIELDS(rooms);
};
struct LobbyStats {
  int32_t playersOnline = 0;
  int32_t rooms = 0;
  BV_WIRE_FIELDS(playersOnline, rooms);
};
struct RoomJoined {
  std::string name;
  int32_t maxPlayers = 0;
  int32_t actor = 0;
  int32_t master = 0;
  bool created = false;
  std::string scene;
  std::vector<PlayerEntry> players;  // join order
  BV_WIRE_FIELDS(name, maxPlayers, actor, master, created, scene, players);
};
struct OpFailed {
  uint8_t op = 0;    // Op
  uint8_t code = 0;  // ErrorCode
  BV_WIRE_FIELDS(op, code);
};
struct RoomLeft {
  uint8_t unused = 0;
  BV_WIRE_FIELDS(unused);
};
struct PlayerEntered {
  PlayerEntry player;
  BV_WIRE_FIELDS(player);
};
struct PlayerLeft {
  int32_t actor = 0;
  bool inactive = false;
  BV_WIRE_FIELDS(actor, inactive);
};
struct MasterSwitched {
  int32_t actor = 0;
  BV_WIRE_FIELDS(actor);
};
struct NickChanged {
  int32_t actor = 0;
  std::string nick;
  BV_WIRE_FIELDS(actor, nick);
};
struct PropsChanged {
  int32_t sender = 0;
  int32_t actor = 0;
  Properties props;
  BV_WIRE_FIELDS(sender, actor, props);
};
struct Spawned {
  int32_t owner = 0;
  uint32_t viewId = 0;
  std::string resource;
  Vec3 position;
  float rotation = 0;
  BV_WIRE_FIELDS(owner, viewId, resource, position, rotation);
};
struct Despawned {
  int32_t sender = 0;
  uint32_t viewId = 0;
  BV_WIRE_FIELDS(sender, viewId);
};
struct PlayerDespawned {
  int32_t sender = 0;
  int32_t actor = 0;
  BV_WIRE_FIELDS(sender, actor);
};
struct Called {
  int32_t sender = 0;
  uint32_t viewId = 0;
  uint32_t method = 0;
  std::vector<NetValue> args;
  BV_WIRE_FIELDS(sender, viewId, method, args);
};
struct Streamed {
  int32_t sender = 0;
  uint32_t viewId = 0;
  std::vector<NetValue> values;
  BV_WIRE_FIELDS(sender, viewId, values);
};
struct SceneChanged {
  std::string name;
  BV_WIRE_FIELDS(name);
};
// The hand-over to another room host. A server made of several hosts (threads of one process, or
// several processes sharing a directory) answers an EnterRoom whose room lives, or is placed, on
// another host with MoveTo instead of the room. The client closes this link, connects to host:port
// (an empty host: the host it reached this server at), says Hello there as usual and sends the
// EnterRoom again with these values; its game sees one room entry (no second connected event).
// A room never spans hosts, so everything of the room (replay for late joiners included) comes
// from the host it lives on.
struct MoveTo {
  std::string host;
  uint16_t port = 0;
  std::string room;
  int32_t maxPlayers = 0;
  uint8_t mode = 0;  // JoinMode
  BV_WIRE_FIELDS(host, port, room, maxPlayers, mode);
};
struct Stats {
  int32_t users = 0;
  int32_t rooms = 0;
  uint64_t messagesIn = 0, messagesOut = 0, bytesIn = 0, bytesOut = 0, datagramsIn = 0, datagramsOut = 0;
  uint64_t busyMicros = 0, uptimeMicros = 0;
  BV_WIRE_FIELDS(users, rooms, messagesIn, messagesOut, bytesIn, bytesOut, datagramsIn, datagramsOut,
                 busyMicros, uptimeMicros);
};

// ---- a server list asking a server it has not joined (allowed before hello) ----
struct Probe {
  std::string gameVersion;
  BV_WIRE_FIELDS(gameVersion);
};
struct ProbeReply {
  int32_t playersOnline = 0;  // of the probe's game version
  int32_t rooms = 0;
  int32_t maxUsers = 0;
  BV_WIRE_FIELDS(playersOnline, rooms, maxUsers);
};

// The table of message kinds: a kind on the wire is the index of its type here. Append only.
using Message =
    std::variant<Hello, JoinLobby, EnterRoom, LeaveRoom, SetNick, SetRoomOpen, SetProps, Spawn, Despawn,
                 DespawnPlayer, DefineName, Call, Stream, SetScene, StatsRequest, Welcome, Refused,
                 LobbyJoined, RoomList, LobbyStats, RoomJoined, OpFailed, RoomLeft, PlayerEntered, PlayerLeft,
                 MasterSwitched, NickChanged, PropsChanged, Spawned, Despawned, PlayerDespawned, Called,
                 Streamed, SceneChanged, Stats, Probe, ProbeReply, MoveTo, AddBot, RemoveBot>;

// Collects the messages of one flush into one payload.
class Writer {
 public:
  template <class M>
  void Add(const M& m) {
    AddKind(KindOf<M>(), &m);
  }
  void Add(const Message& m) {
    std::visit([this](const auto& x) { Add(x); }, m);
  }
  void Append(const Writer& o) {
    buffer_.append(o.buffer_);
    count_ += o.count();
  }
  // Appends `count` messages another writer encoded (its data()).
  void AppendEncoded(const char* data, size_t size, size_t count) {
    buffer_.append(data, size);
    count_ += count;
  }
  const char* data() const { return buffer_.data(); }
  size_t size() const { return buffer_.size(); }
  size_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  void Clear() {
    buffer_.clear();
    count_ = 0;
  }

  template <class M, size_t I = 0>
  static constexpr size_t KindOf() {
    static_assert(I < std::variant_size_v<Message>, "not a message type");
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Message>, M>)
      return I;
    else
      return KindOf<M, I + 1>();
  }

 private:
  // `m` is the alternative `kind` of Message.
  void AddKind(size_t kind, const void* m);

  std::string buffer_;
  size_t count_ = 0;
};

// Decodes one payload. Returns false (with the reason) on anything malformed, oversized or of an
// unknown kind; `out` then holds the messages decoded before the fault, which callers discard.
bool Decode(const void* data, size_t size, std::vector<Message>& out, std::string* error);

// Checks the sizes and ranges that msgpack cannot know (names, counts, keys). Empty when fine.
std::string Validate(const Message& m);

}  // namespace bv::net
