/*
 * Turns messages into msgpack bytes and back, and checks their contents. Writer::AddKind and
 * Decode mirror each other: both handle a kind number followed by a field array, and both use a
 * function table indexed by that number to reach the right type of Message. Decode only
 * establishes that the bytes have the right shape; Validate is a separate pass over a decoded
 * message for names, counts and ranges, so a caller that needs both has to run both.
 */
#include "platform/net/protocol.h"

#include <utility>

#include "platform/net/wire_checks.h"
#include "platform/net/wire_msgpack.h"

namespace bv::net {
namespace {

constexpr size_t kMaxPayload = 1u << 20;
// What one datagram's messages usually need; a larger payload takes more chunks. Below 1 KB, the
// allocation stays in the allocator's per-thread cache.
constexpr size_t kDecodeZoneBytes = 960;

template <size_t I>
Message ConvertOne(const msgpack::object& o) {
  std::variant_alternative_t<I, Message> m;
  // Throws when a field has the wrong msgpack type; Decode catches it and reports a malformed
  // message.
  o.convert(m);
  return Message(std::in_place_index<I>, std::move(m));
}

// Turns a run-time kind into a compile-time type: the index sequence fills the table with one
// ConvertOne per alternative, so entry 3 builds a LeaveRoom. The table is indexed unchecked, so
// kind must already be below the variant's size.
template <size_t... I>
Message ConvertKind(size_t kind, const msgpack::object& o, std::index_sequence<I...>) {
  using Fn = Message (*)(const msgpack::object&);
  static constexpr Fn table[] = {&ConvertOne<I>...};
  return table[kind](o);
}

// The output type msgpack's packer expects. It holds a reference, so bytes go straight into the
// writer's buffer, which must outlive it.
struct StringSink {
  std::string& out;
  void write(const char* d, size_t n) { out.append(d, n); }
};
using Packer = msgpack::packer<StringSink>;

template <size_t I>
void PackOne(Packer& p, const void* m) {
  // The cast is valid only if m really points to alternative I; Writer::Add guarantees that by
  // deriving the kind from the argument's type.
  p.pack(*static_cast<const std::variant_alternative_t<I, Message>*>(m));
}

template <size_t... I>
void PackKind(size_t kind, Packer& p, const void* m, std::index_sequence<I...>) {
  using Fn = void (*)(Packer&, const void*);
  static constexpr Fn table[] = {&PackOne<I>...};
  table[kind](p, m);
}

// Names are shown to players and written to files: printable UTF-8 without direction overrides.
bool NameOk(const std::string& s, size_t max, bool allowEmpty = false) {
  // The limit counts bytes, not characters: a 32-byte nick holds ten three-byte characters, and an
  // eleventh makes 33.
  if (s.size() > max || (!allowEmpty && s.empty())) return false;
  // Unsigned, because the bytes of multi-byte UTF-8 characters would be negative as a signed char
  // and fail the control-character test.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return Utf8Ok(s) && !HasDirectionOverride(s);
}

std::string CheckValues(const std::vector<NetValue>& values) {
  for (auto& v : values)
    if (std::string bad = CheckValue(v); !bad.empty()) return bad;
  return {};
}

std::string CheckProps(const Properties& props, size_t max) {
  if (props.size() > max) return "too many properties";
  for (auto& [k, v] : props) {
    // The key is checked before the value because the value's error text quotes it.
    if (!NameOk(k, Limits::kPropKey)) return "bad property key";
    if (std::string bad = CheckValue(v); !bad.empty()) return "property " + k + ": " + bad;
  }
  return {};
}

// Actor numbers fill the high 16 bits of a view id.
bool ActorOk(int32_t actor) { return actor > 0 && static_cast<uint32_t>(actor) < kViewsPerActor; }

std::string CheckPlayer(const PlayerEntry& p) {
  // A controller of 0 marks an ordinary player. The highest actor accepted is 65535; 65536 would
  // no longer fit the upper half of a view id.
  if (!ActorOk(p.actor) || (p.controller != 0 && !ActorOk(p.controller))) return "bad actor number";
  if (!NameOk(p.nick, Limits::kNick, true)) return "bad nick name";
  return CheckProps(p.props, Limits::kPropsPerPlayer);
}

std::string CheckPlace(Vec3 position, float rotation) {
  return NumberOk(position) && NumberOk(rotation) ? "" : "position or rotation out of range";
}

}  // namespace

const char* ErrorText(ErrorCode code) {
  // There is no default case, so a compiler can warn about an unlisted code. A number from the
  // wire that matches no enumerator falls through to the last return.
  switch (code) {
    case ErrorCode::None:
      return "ok";
    case ErrorCode::RoomFull:
      return "room full";
    case ErrorCode::RoomClosed:
      return "room closed";
    case ErrorCode::RoomMissing:
      return "room does not exist";
    case ErrorCode::NameTaken:
      return "room name taken";
    case ErrorCode::BadName:
      return "bad name";
    case ErrorCode::TooManyRooms:
      return "too many rooms";
    case ErrorCode::AlreadyInRoom:
      return "already in a room";
    case ErrorCode::NotAllowed:
      return "not allowed";
    case ErrorCode::VersionMismatch:
      return "protocol version mismatch";
    case ErrorCode::ServerFull:
      return "server full";
    case ErrorCode::MaxUsers:
      return "maximum concurrent users reached";
  }
  return "unknown error";
}

void Writer::AddKind(size_t kind, const void* m) {
  StringSink sink{buffer_};
  Packer p(sink);
  // A LeaveRoom with becomeInactive false is written as 3, then as an array holding false.
  p.pack(static_cast<uint32_t>(kind));
  PackKind(kind, p, m, std::make_index_sequence<std::variant_size_v<Message>>{});
  ++count_;
}

// Reads kind and fields in pairs until off, which each unpack advances, reaches the end. An empty
// payload succeeds with no messages. New messages are appended to out, and whatever it already
// held counts towards the message limit.
bool Decode(const void* data, size_t size, std::vector<Message>& out, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (size > kMaxPayload) return fail("payload too large");
  const char* p = static_cast<const char*>(data);
  // Bounds what a hostile payload can make the decoder allocate.
  const msgpack::unpack_limit limit(1024, 64, 4096, 4096, 4096, 6);
  // One small zone for the whole payload: an unpack of its own makes each message allocate (and
  // free) msgpack's 8 KB default chunk, which the relay pays twice per message it forwards.
  msgpack::zone zone(kDecodeZoneBytes);
  size_t off = 0;
  try {
    while (off < size) {
      // Tested before each message: starting from an empty out, 2048 (256 * 8) are accepted and
      // one more fails.
      if (out.size() >= Limits::kMessagesPerDatagram * 8) return fail("too many messages");
      msgpack::object k = msgpack::unpack(zone, p, size, off, nullptr, nullptr, limit);
      // Negative numbers have another msgpack type, so they fail here too. The range test is what
      // makes the table lookup in ConvertKind valid: with 40 kinds, 39 passes and 40 does not.
      if (k.type != msgpack::type::POSITIVE_INTEGER || k.via.u64 >= std::variant_size_v<Message>)
        return fail("unknown message kind");
      size_t kind = static_cast<size_t>(k.via.u64);
      // Gives a payload that ends after a kind its own reason instead of msgpack's general one.
      if (off >= size) return fail("message kind without fields");
      msgpack::object body = msgpack::unpack(zone, p, size, off, nullptr, nullptr, limit);
      if (body.type != msgpack::type::ARRAY) return fail("message fields are not an array");
      out.push_back(ConvertKind(kind, body, std::make_index_sequence<std::variant_size_v<Message>>{}));
    }
  } catch (const std::exception& e) {
    // Both truncated input and fields of the wrong type arrive here as exceptions, so a bad
    // payload ends in a false return.
    return fail(std::string("malformed message: ") + e.what());
  }
  return true;
}

std::string Validate(const Message& m) {
  // The branches are chosen at compile time for each message type. A type without a branch passes
  // unchecked, so a new message with names, counts or enum bytes needs one here.
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Hello>) {
          if (!NameOk(x.gameVersion, Limits::kGameVersion)) return "bad game version";
          // The nick may be empty, unlike the game version.
          if (!NameOk(x.nick, Limits::kNick, true)) return "bad nick name";
        } else if constexpr (std::is_same_v<T, Probe>) {
          if (!NameOk(x.gameVersion, Limits::kGameVersion)) return "bad game version";
        } else if constexpr (std::is_same_v<T, EnterRoom>) {
          if (!NameOk(x.name, Limits::kRoomName)) return "bad room name";
          // The count is signed on the wire, hence the lower bound; 0 is accepted.
          if (x.maxPlayers < 0 || x.maxPlayers > Limits::kMaxPlayers) return "bad player limit";
          // Compares with the last enumerator, so 2 passes and 3 fails. A mode added after it is
          // refused until this line changes.
          if (x.mode > static_cast<uint8_t>(JoinMode::JoinOrCreate)) return "bad join mode";
        } else if constexpr (std::is_same_v<T, SetNick> || std::is_same_v<T, NickChanged> ||
                             std::is_same_v<T, AddBot>) {
          if (!NameOk(x.nick, Limits::kNick, true)) return "bad nick name";
        } else if constexpr (std::is_same_v<T, SetProps>) {
          // One write carries at most 16 properties, whereas PropsChanged below may carry a
          // player's full 32.
          return CheckProps(x.props, Limits::kPropsPerWrite);
        } else if constexpr (std::is_same_v<T, Spawn> || std::is_same_v<T, Spawned>) {
          if (!NameOk(x.resource, Limits::kResourceName)) return "bad resource name";
          return CheckPlace(x.position, x.rotation);
        } else if constexpr (std::is_same_v<T, DefineName>) {
          // Id 0 is reserved: OutgoingNames returns it when its table is full.
          if (!NameOk(x.name, Limits::kResourceName) || x.id == 0) return "bad remote-call name";
        } else if constexpr (std::is_same_v<T, Call>) {
          if (x.args.size() > Limits::kArgs) return "too many arguments";
          // Only the request has a target; Called, the relayed form, carries a sender instead.
          if (x.target > static_cast<uint8_t>(Target::OthersBuffered)) return "bad target";
          return CheckValues(x.args);
        } else if constexpr (std::is_same_v<T, Called>) {
          if (x.args.size() > Limits::kArgs) return "too many arguments";
          return CheckValues(x.args);
        } else if constexpr (std::is_same_v<T, Stream> || std::is_same_v<T, Streamed>) {
          if (x.values.size() > Limits::kStreamValues) return "too many stream values";
          return CheckValues(x.values);
        } else if constexpr (std::is_same_v<T, SetScene>) {
          if (!NameOk(x.name, Limits::kResourceName)) return "bad scene name";
        } else if constexpr (std::is_same_v<T, PropsChanged>) {
          return CheckProps(x.props, Limits::kPropsPerPlayer);
        } else if constexpr (std::is_same_v<T, MoveTo>) {
          // An empty host passes, because it means the host the client already reached; port 0 can
          // never be connected to.
          if (x.host.size() > 253 || x.port == 0) return "bad hand-over address";
          if (!NameOk(x.room, Limits::kRoomName)) return "bad room name";
          if (x.maxPlayers < 0 || x.maxPlayers > Limits::kMaxPlayers) return "bad player limit";
          if (x.mode > static_cast<uint8_t>(JoinMode::JoinOrCreate)) return "bad join mode";
        } else if constexpr (std::is_same_v<T, SceneChanged>) {
          // The scene name may be empty here and in RoomJoined, but not in a SetScene request.
          if (!NameOk(x.name, Limits::kResourceName, true)) return "bad scene name";
        } else if constexpr (std::is_same_v<T, Refused>) {
          if (!Utf8Ok(x.text)) return "text is not UTF-8";
        } else if constexpr (std::is_same_v<T, RoomList>) {
          for (auto& r : x.rooms)
            if (!NameOk(r.name, Limits::kRoomName)) return "bad room name";
        } else if constexpr (std::is_same_v<T, RoomJoined>) {
          if (!NameOk(x.name, Limits::kRoomName) || !NameOk(x.scene, Limits::kResourceName, true))
            return "bad room or scene name";
          if (x.players.size() > static_cast<size_t>(Limits::kMaxPlayers)) return "too many players";
          // The receiver's own actor number must be real, while a master of 0 is accepted.
          if (!ActorOk(x.actor) || (x.master != 0 && !ActorOk(x.master))) return "bad actor number";
          for (auto& p : x.players)
            if (std::string bad = CheckPlayer(p); !bad.empty()) return bad;
        } else if constexpr (std::is_same_v<T, PlayerEntered>) {
          return CheckPlayer(x.player);
        }
        return {};
      },
      m);
}

}  // namespace bv::net
