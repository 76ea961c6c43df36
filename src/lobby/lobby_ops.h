// The lobby's operations on the multiplayer client, shared by the lobby screen and the quick start
// (--level/--room), so both reach a match the same way.
#pragma once

#include <string>
#include <string_view>

namespace bv {
class Engine;
class NetworkClient;
}  // namespace bv

namespace bv::lobby {

// The version string clients of this build connect with; clients of other versions never meet.
std::string ApplicationVersion(Engine& engine);
// For tools and tests that play another build.
void SetApplicationVersion(Engine& engine, std::string version);

// Send rate 120, stream rate 60, automatic scene synchronisation on, and reconnecting after a
// lost connection.
void ApplyClientSettings(NetworkClient& net);
// Connects with the application's version as the game version; false when already connecting.
bool Connect(Engine& engine);
// The create control: with a typed name a new room "<level> <typed>", else join or create the
// level's own room; at most five players either way.
bool EnterLevelRoom(NetworkClient& net, std::string_view level, std::string_view typed);
// The same room name, joined when it exists (a second copy of the game started with the same name).
bool JoinOrCreateLevelRoom(NetworkClient& net, std::string_view level, std::string_view typed);
// The offline control: drops any connection and plays the level's room alone.
bool PlayOffline(NetworkClient& net, std::string_view level);

}  // namespace bv::lobby
