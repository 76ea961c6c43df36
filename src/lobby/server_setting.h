// Which room server the game plays on: one setting for the whole game, kept in the preferences
// ("server", with the servers the lobby lists in "servers"). An empty setting means this machine's
// server at the default port, started inside the game when none answers there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bv {
class Engine;
class Prefs;
}  // namespace bv

namespace bv::lobby {

constexpr size_t kMaxListedServers = 8;

// "" when the text is a usable "host" or "host:port", else what is wrong with it.
std::string CheckServerAddress(std::string_view address);

// The listed servers, in order, checked (bad lines are skipped); the chosen one is always listed.
std::vector<std::string> ListedServers(const Prefs& prefs);
// Lists a server first (once) and makes it the chosen one. False (nothing stored) for a bad address.
bool RememberServer(Prefs& prefs, const std::string& address);
void ForgetServer(Prefs& prefs, const std::string& address);
std::string ChosenServer(const Prefs& prefs);

// The chosen server becomes the client's, unless the client is already connected or connecting.
void ApplyChosenServer(Engine& engine);
// The --server flag of any start: checked, remembered and made the client's. "" or what is wrong.
std::string UseServerFlag(Engine& engine, const std::string& address);
// Chooses a server ("" for this machine's) and moves the client over to it now.
bool SwitchServer(Engine& engine, const std::string& address);

}  // namespace bv::lobby
