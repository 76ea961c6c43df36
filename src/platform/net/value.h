// Typed values that travel in remote-call arguments, state streams and per-player properties.
//
// On the wire: nil, bool, int (32-bit), float (32-bit) and string are msgpack's own types; a player
// reference, 2D and 3D vectors and the two list types are msgpack ext values with a fixed layout
// (little-endian 32-bit fields), so a value always comes back with the type it was sent with.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/math.h"

namespace bv {

// A player of the current room, by actor number; 0 is "nobody".
struct PlayerRef {
  int32_t actor = 0;
  constexpr PlayerRef() = default;
  constexpr explicit PlayerRef(int32_t a) : actor(a) {}
  explicit operator bool() const { return actor != 0; }
  bool operator==(const PlayerRef&) const = default;
  bool operator<(const PlayerRef& o) const { return actor < o.actor; }
};

using NetValue = std::variant<std::monostate, bool, int32_t, float, std::string, PlayerRef, Vec2, Vec3,
                              std::vector<int32_t>, std::vector<Vec2>>;

// Readable type names for log lines ("int", "vector3", ...).
const char* NetTypeName(const NetValue& v);
template <class T>
const char* NetTypeNameOf() {
  return NetTypeName(NetValue(T{}));
}
std::string NetValueText(const NetValue& v);

namespace net {
enum ExtType : int8_t { kExtPlayer = 1, kExtVec2 = 2, kExtVec3 = 3, kExtIntList = 4, kExtVec2List = 5 };
constexpr size_t kMaxListItems = 256;
constexpr size_t kMaxStringValue = 1024;
}  // namespace net

}  // namespace bv

namespace bv::net {
// Ext payloads, little-endian.
std::string ExtPayload(const NetValue& v, int8_t* type);
}  // namespace bv::net
