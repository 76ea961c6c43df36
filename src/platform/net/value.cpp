/*
 * Turns typed network values into text for logs and into ext payload bytes, and turns msgpack
 * objects back into typed values. ExtPayload and the NetValue converter are two halves of one
 * layout: a field added or reordered in one has to change in the other. Put32 and PutF write the
 * little-endian fields that the converter's u32 and f32 read back. Input that does not fit the
 * limits or the layout raises msgpack::type_error.
 */
#include "platform/net/value.h"

#include "platform/net/wire_msgpack.h"

#include <cstring>
#include <sstream>

namespace bv {

const char* NetTypeName(const NetValue& v) {
  // Indexed by the variant's alternative number, so the order must match NetValue's declaration: a
  // Vec3 is alternative 7 and gives "vector3".
  static const char* const names[] = {"null",   "bool",    "int",     "float",    "string",
                                      "player", "vector2", "vector3", "int list", "vector2 list"};
  return names[v.index()];
}

std::string NetValueText(const NetValue& v) {
  std::ostringstream s;
  std::visit(
      [&s](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // The two list types have no branch of their own and reach the final else, which prints
        // just their size; a new alternative without a size() would fail to compile there.
        if constexpr (std::is_same_v<T, std::monostate>)
          s << "null";
        else if constexpr (std::is_same_v<T, bool>)
          s << (x ? "true" : "false");
        else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, float>)
          s << x;
        else if constexpr (std::is_same_v<T, std::string>)
          s << '"' << x << '"';
        else if constexpr (std::is_same_v<T, PlayerRef>)
          s << "player " << x.actor;
        else if constexpr (std::is_same_v<T, Vec2>)
          s << "(" << x.x << ", " << x.y << ")";
        else if constexpr (std::is_same_v<T, Vec3>)
          s << "(" << x.x << ", " << x.y << ", " << x.z << ")";
        else
          s << "[" << x.size() << " items]";
      },
      v);
  return s.str();
}

namespace net {
namespace {

// Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void Put32(std::string& out, uint32_t u) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}
void PutF(std::string& out, float f) {
  uint32_t u;
  // Copies the bit pattern rather than converting the number, so 1.0f is written as 0x3f800000 and
  // not as 1.
  std::memcpy(&u, &f, 4);
  Put32(out, u);
}
}  // namespace

// For a value that is not an ext type the result is empty and *type is left untouched. An empty
// list also gives an empty payload but does set *type, so the payload's size alone does not tell
// the two apart.
std::string ExtPayload(const NetValue& v, int8_t* type) {
  std::string out;
  if (auto* p = std::get_if<PlayerRef>(&v)) {
    *type = kExtPlayer;
    Put32(out, static_cast<uint32_t>(p->actor));
  } else if (auto* a = std::get_if<Vec2>(&v)) {
    *type = kExtVec2;
    PutF(out, a->x);
    PutF(out, a->y);
  } else if (auto* b = std::get_if<Vec3>(&v)) {
    *type = kExtVec3;
    PutF(out, b->x);
    PutF(out, b->y);
    PutF(out, b->z);
  } else if (auto* il = std::get_if<std::vector<int32_t>>(&v)) {
    *type = kExtIntList;
    for (int32_t i : *il) Put32(out, static_cast<uint32_t>(i));
  } else if (auto* vl = std::get_if<std::vector<Vec2>>(&v)) {
    *type = kExtVec2List;
    for (Vec2 p2 : *vl) {
      PutF(out, p2.x);
      PutF(out, p2.y);
    }
  }
  return out;
}

}  // namespace net
}  // namespace bv

namespace msgpack {
MSGPACK_API_VERSION_NAMESPACE(MSGPACK_DEFAULT_API_NS) {
  namespace adaptor {

  const msgpack::object& convert<bv::NetValue>::operator()(const msgpack::object& o, bv::NetValue& v) const {
    using namespace bv::net;
    switch (o.type) {
      case msgpack::type::NIL:
        v = std::monostate{};
        break;
      case msgpack::type::BOOLEAN:
        v = o.via.boolean;
        break;
      case msgpack::type::POSITIVE_INTEGER:
        // The wire integer can be 64 bits wide; 2147483648 is refused here instead of wrapping to
        // a negative int.
        if (o.via.u64 > static_cast<uint64_t>(INT32_MAX)) throw msgpack::type_error();
        v = static_cast<int32_t>(o.via.u64);
        break;
      case msgpack::type::NEGATIVE_INTEGER:
        if (o.via.i64 < static_cast<int64_t>(INT32_MIN)) throw msgpack::type_error();
        v = static_cast<int32_t>(o.via.i64);
        break;
      case msgpack::type::FLOAT32:
      case msgpack::type::FLOAT64:
        // msgpack unpacks both float widths into f64, so one read serves both cases and a double
        // loses precision down to float.
        v = static_cast<float>(o.via.f64);
        break;
      case msgpack::type::STR:
        // Tested before the copy, so an oversized string costs no allocation.
        if (o.via.str.size > kMaxStringValue) throw msgpack::type_error();
        v = std::string(o.via.str.ptr, o.via.str.size);
        break;
      case msgpack::type::EXT: {
        const char* p = o.via.ext.data();
        uint32_t n = o.via.ext.size;
        auto u32 = [p](size_t at) {
          uint32_t u = 0;
          // The step through unsigned char matters where char is signed: byte 0xff would otherwise
          // widen to 0xffffffff and overwrite the higher bytes.
          for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(static_cast<unsigned char>(p[at + i])) << (8 * i);
          return u;
        };
        auto f32 = [&u32](size_t at) {
          uint32_t u = u32(at);
          float f;
          std::memcpy(&f, &u, 4);
          return f;
        };
        // Each case checks the payload size before reading, since u32 and f32 do no bounds checks
        // of their own.
        switch (o.via.ext.type()) {
          case kExtPlayer:
            if (n != 4) throw msgpack::type_error();
            v = bv::PlayerRef(static_cast<int32_t>(u32(0)));
            break;
          case kExtVec2:
            if (n != 8) throw msgpack::type_error();
            v = bv::Vec2(f32(0), f32(4));
            break;
          case kExtVec3:
            if (n != 12) throw msgpack::type_error();
            v = bv::Vec3(f32(0), f32(4), f32(8));
            break;
          case kExtIntList: {
            // Whole items only, and at most kMaxListItems: 1024 bytes give 256 ints, 1028 are
            // refused, and 0 bytes give an empty list.
            if (n % 4 != 0 || n / 4 > kMaxListItems) throw msgpack::type_error();
            std::vector<int32_t> l(n / 4);
            for (size_t i = 0; i < l.size(); ++i) l[i] = static_cast<int32_t>(u32(i * 4));
            v = std::move(l);
            break;
          }
          case kExtVec2List: {
            // An item is two floats, so item i starts at byte i * 8 with its y four bytes later.
            if (n % 8 != 0 || n / 8 > kMaxListItems) throw msgpack::type_error();
            std::vector<bv::Vec2> l(n / 8);
            for (size_t i = 0; i < l.size(); ++i) l[i] = bv::Vec2(f32(i * 8), f32(i * 8 + 4));
            v = std::move(l);
            break;
          }
          default:
            throw msgpack::type_error();
        }
        break;
      }
      default:
        throw msgpack::type_error();
    }
    return o;
  }

  // Goes through the NetValue converter to reuse its size checks; a nil or a vector2 throws, and v
  // is written only on success.
  const msgpack::object& convert<bv::Vec3>::operator()(const msgpack::object& o, bv::Vec3& v) const {
    bv::NetValue n;
    o.convert(n);
    auto* p = std::get_if<bv::Vec3>(&n);
    if (!p) throw msgpack::type_error();
    v = *p;
    return o;
  }

  }  // namespace adaptor
}  // MSGPACK_API_VERSION_NAMESPACE
}  // namespace msgpack
