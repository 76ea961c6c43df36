/*
 * Checks server addresses, keeps a list of them and the chosen one in the preferences, and hands
 * the choice to the network client. An address is checked before it is stored and again when read
 * back, so a damaged preference reads as a skipped line or as no choice. UseServerFlag and
 * SwitchServer both store first; the flag then only fills in the setting of an idle client, while
 * SwitchServer also moves a running one.
 */
#include "lobby/server_setting.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "lobby/lobby_ops.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/net/client.h"
#include "progress/pref_keys.h"

namespace bv::lobby {

std::string CheckServerAddress(std::string_view address) {
  if (address.empty()) return "no server address given";
  if (address.size() > 260) return "server address too long";
  std::string_view host = address, port;
  // Splits at the last colon, so in "a:b:80" the host is "a:b", which the character check below
  // then refuses.
  if (auto colon = address.rfind(':'); colon != std::string_view::npos) {
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    // At most five digits get through, so stoi below sees 99999 at worst and cannot overflow or
    // throw.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return "bad port in '" + std::string(address) + "' (use HOST:PORT)";
    int p = std::stoi(std::string(port));
    if (p <= 0 || p > 65535) return "port out of range in '" + std::string(address) + "'";
  }
  if (host.empty()) return "no host in '" + std::string(address) + "'";
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
      return "bad host name in '" + std::string(address) + "'";
  return "";
}

namespace {

// One address per line. Bad lines and repeats are dropped, the first of equal lines keeps its
// place, and lines past the limit are ignored.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (CheckServerAddress(line).empty() && std::find(out.begin(), out.end(), line) == out.end() &&
        out.size() < kMaxListedServers)
      out.push_back(line);
  return out;
}

void StoreList(Prefs& prefs, const std::vector<std::string>& list) {
  std::string text;
  for (auto& s : list) text += s + "\n";
  prefs.SetString(kPrefServers, text);
}

}  // namespace

std::string ChosenServer(const Prefs& prefs) {
  std::string s = prefs.GetString(kPrefServer);
  return CheckServerAddress(s).empty() ? s : std::string();
}

std::vector<std::string> ListedServers(const Prefs& prefs) {
  std::vector<std::string> list = Lines(prefs.GetString(kPrefServers));
  std::string chosen = ChosenServer(prefs);
  if (!chosen.empty() && std::find(list.begin(), list.end(), chosen) == list.end()) {
    // A full list gives up its last server, so the chosen one fits in front without passing the
    // limit.
    if (list.size() >= kMaxListedServers) list.pop_back();
    list.insert(list.begin(), chosen);
  }
  return list;
}

bool RememberServer(Prefs& prefs, const std::string& address) {
  if (!CheckServerAddress(address).empty()) return false;
  std::vector<std::string> list = Lines(prefs.GetString(kPrefServers));
  // Taking the address out first makes this a move to the front when it was already listed.
  list.erase(std::remove(list.begin(), list.end(), address), list.end());
  list.insert(list.begin(), address);
  if (list.size() > kMaxListedServers) list.resize(kMaxListedServers);
  StoreList(prefs, list);
  prefs.SetString(kPrefServer, address);
  return true;
}

void ForgetServer(Prefs& prefs, const std::string& address) {
  std::vector<std::string> list = Lines(prefs.GetString(kPrefServers));
  list.erase(std::remove(list.begin(), list.end(), address), list.end());
  StoreList(prefs, list);
  if (prefs.GetString(kPrefServer) == address) prefs.SetString(kPrefServer, "");
}

void ApplyChosenServer(Engine& engine) {
  NetworkClient& net = NetworkClient::Of(engine);
  std::string chosen = ChosenServer(engine.prefs());
  // A client that is connected, on its way or reconnecting keeps its server setting.
  if (chosen.empty() || net.connectionState() != ConnectionState::Disconnected || net.reconnecting()) return;
  net.settings().server = chosen;
}

std::string UseServerFlag(Engine& engine, const std::string& address) {
  if (std::string bad = CheckServerAddress(address); !bad.empty()) return bad;
  // Must come before ApplyChosenServer, which reads the choice back from the preferences.
  RememberServer(engine.prefs(), address);
  ApplyChosenServer(engine);
  return "";
}

bool SwitchServer(Engine& engine, const std::string& address) {
  if (address.empty()) {
    engine.prefs().SetString(kPrefServer, "");
  } else if (!RememberServer(engine.prefs(), address)) {
    return false;
  }
  NetworkClient& net = NetworkClient::Of(engine);
  // The choice is already stored; a client not disconnected and set to this server needs no
  // restart.
  if (net.settings().server == address && net.connectionState() != ConnectionState::Disconnected) return true;
  net.settings().server = address;
  engine.log().Write(LogLevel::Info, "lobby: playing on " +
                                         (address.empty() ? std::string("this machine's server") : address));
  // Without a game version set, or in offline mode, it goes through the lobby's Connect instead of
  // Reconnect.
  if (net.gameVersion().empty() || net.offlineMode()) return Connect(engine), true;
  net.Reconnect();
  return true;
}

}  // namespace bv::lobby
