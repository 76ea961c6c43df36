/*
 * Turns a list of room hosts into JSON text and back, checking on the way in what it does not
 * check on the way out. Decode tests the size and outer shape of the text, then hands each host to
 * Read, which stops at the first bad field and returns the reason. Encode and Read must agree on
 * field names and on the order inside a room's array.
 */
#include "server/directory_codec.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "platform/net/protocol.h"

namespace bv::server {
namespace {

using Json = nlohmann::json;

// Accepts 1 to 128 printable ASCII characters without spaces.
bool IdOk(const Json& j) {
  if (!j.is_string()) return false;
  auto& s = j.get_ref<const std::string&>();
  if (s.empty() || s.size() > 128) return false;
  for (unsigned char c : s)
    if (c <= 0x20 || c >= 0x7f) return false;
  return true;
}

bool CountOk(const Json& j, int64_t max) {
  // An unsigned value too large for int64_t turns negative in the conversion and fails the lower
  // bound. A fraction such as 2.0 is not an integer here and is refused too.
  return j.is_number_integer() && j.get<int64_t>() >= 0 && j.get<int64_t>() <= max;
}

// Validate returns an empty string for a good value, so the protocol's own rule for versions
// applies here.
bool VersionOk(const std::string& v) { return net::Validate(net::Probe{v}).empty(); }

// Empty when the host is fine, else why not.
std::string Read(const Json& j, HostState& h) {
  if (!j.is_object()) return "not an object";
  auto field = [&](const char* name) -> const Json& {
    // A missing field reads as null, which fails each type check below, so absence needs no test
    // of its own. It is static because the lambda returns a reference to it.
    static const Json kNull;
    auto it = j.find(name);
    return it == j.end() ? kNull : *it;
  };
  if (!IdOk(field("id"))) return "bad id";
  h.id = field("id").get<std::string>();
  const Json& address = field("address");
  if (!address.is_string() || !DirectoryCodec::AddressOk(address.get<std::string>())) return "bad address";
  h.address = address.get<std::string>();
  const Json& port = field("port");
  // The range is checked before the cast to uint16_t, which would otherwise wrap 65537 to 1.
  if (!port.is_number_integer() || port.get<int64_t>() < 1 || port.get<int64_t>() > 65535) return "bad port";
  h.port = static_cast<uint16_t>(port.get<int64_t>());
  if (!field("ownsRooms").is_boolean()) return "bad ownsRooms";
  h.ownsRooms = field("ownsRooms").get<bool>();
  if (!CountOk(field("capacity"), DirectoryCodec::kMaxCount)) return "bad capacity";
  h.capacity = field("capacity").get<int>();
  if (!CountOk(field("inRooms"), DirectoryCodec::kMaxCount)) return "bad inRooms";
  h.inRooms = field("inRooms").get<int>();
  const Json& users = field("users");
  if (!users.is_object() || users.size() > DirectoryCodec::kMaxVersions) return "bad users";
  for (auto& [version, n] : users.items()) {
    if (!VersionOk(version) || !CountOk(n, DirectoryCodec::kMaxCount)) return "bad users";
    h.users[version] = n.get<int32_t>();
  }
  const Json& rooms = field("rooms");
  if (!rooms.is_array() || rooms.size() > DirectoryCodec::kMaxRooms) return "bad rooms";
  for (auto& r : rooms) {
    // A room is an array in the order version, name, players, maxPlayers, open. The shape is
    // tested first so the indexed reads below find what they expect, and one bad room rejects the
    // whole host.
    if (!r.is_array() || r.size() != 5 || !r[0].is_string() || !r[1].is_string() || !r[4].is_boolean())
      return "bad room";
    DirectoryRoom room;
    room.version = r[0].get<std::string>();
    room.name = r[1].get<std::string>();
    if (!VersionOk(room.version)) return "bad room version";
    if (!CountOk(r[3], net::Limits::kMaxPlayers) || !CountOk(r[2], net::Limits::kMaxPlayers))
      return "bad room counts";
    room.players = r[2].get<int32_t>();
    room.maxPlayers = r[3].get<int32_t>();
    if (!net::Validate(net::EnterRoom{room.name, room.maxPlayers, 0}).empty()) return "bad room name";
    room.open = r[4].get<bool>();
    h.rooms.push_back(std::move(room));
  }
  return {};
}

}  // namespace

bool DirectoryCodec::AddressOk(const std::string& a) {
  if (a.empty() || a.size() > 253 || a.front() == '-' || a.front() == '.') return false;
  // The unsigned char matters: isalnum is undefined for negative values. Colons are refused, so
  // "host:80" fails; the port has its own field.
  for (unsigned char c : a)
    if (!std::isalnum(c) && c != '.' && c != '-') return false;
  return true;
}

std::string DirectoryCodec::Encode(const std::vector<HostState>& hosts) {
  // Starting from an explicit array makes an empty list come out as [], where a null would be
  // refused by Decode.
  Json list = Json::array();
  for (auto& h : hosts) {
    Json rooms = Json::array();
    for (auto& r : h.rooms)
      rooms.push_back(Json::array({r.version, r.name, r.players, r.maxPlayers, r.open}));
    list.push_back({{"id", h.id},
                    {"address", h.address},
                    {"port", h.port},
                    {"ownsRooms", h.ownsRooms},
                    {"capacity", h.capacity},
                    {"inRooms", h.inRooms},
                    {"users", h.users},
                    {"rooms", std::move(rooms)}});
  }
  // With the replace handler, invalid UTF-8 in a string is substituted instead of making dump
  // throw.
  return Json{{"hosts", std::move(list)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<HostState> DirectoryCodec::Decode(std::string_view text, std::string* problem) {
  std::vector<HostState> out;
  auto fail = [&](std::string why) {
    // Keeps the first reason only. If host 0 has a bad port and host 2 a bad id, host 1 is
    // returned and the problem reads "host 0: bad port".
    if (problem && problem->empty()) *problem = std::move(why);
  };
  if (problem) problem->clear();
  // Tested before parsing, so an oversized entry costs no parse.
  if (text.size() > kMaxBytes) return fail("entry of " + std::to_string(text.size()) + " bytes"), out;
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object() || !j.contains("hosts") || !j["hosts"].is_array())
    return fail("not a list of hosts"), out;
  const Json& hosts = j["hosts"];
  if (hosts.size() > kMaxHosts) return fail(std::to_string(hosts.size()) + " hosts"), out;
  for (size_t i = 0; i < hosts.size(); ++i) {
    // A fresh host each time, because Read may leave a rejected one half filled.
    HostState h;
    if (std::string bad = Read(hosts[i], h); !bad.empty()) {
      fail("host " + std::to_string(i) + ": " + bad);
      continue;
    }
    out.push_back(std::move(h));
  }
  return out;
}

}  // namespace bv::server
