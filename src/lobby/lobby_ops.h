// The lobby's operations on the multiplayer client, shared by the lobby screen and the quick start
// (--level/--room), so both reach a match the same way.
#pragma once

#include <string>
#include <string_view>

namespace bv {
class Engine;
class InputField;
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

struct ScreenWake {
  bool chosenServer = true;            // use the server chosen in the lobby's setting
  bool againWhenDisconnected = false;  // connect after a lost or ended connection too
};
// A lobby screen waking: the client settings, a connection when none was tried yet, the default
// lobby when connected outside it (back from a match: the room list comes only to clients in the
// lobby), and the stored player name in the name field. Returns that name.
std::string WakeLobbyScreen(Engine& engine, InputField* nameField, ScreenWake how);
// The create control: with a typed name a new room "<level> <typed>", else join or create the
// level's own room; at most five players either way.
bool EnterLevelRoom(NetworkClient& net, std::string_view level, std::string_view typed);
// The same room name, joined when it exists (a second copy of the game started with the same name).
bool JoinOrCreateLevelRoom(NetworkClient& net, std::string_view level, std::string_view typed);
// The offline control: drops any connection and plays the level's room alone.
bool PlayOffline(NetworkClient& net, std::string_view level);

}  // namespace bv::lobby
