// The lobby's decisions and texts, apart from the screen that shows them: which level a stored
// choice names, what a room is called, and what the status line says for each connection state.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/client.h"

namespace bv::lobby {

constexpr int kMaxPlayers = 5;
constexpr int kSendRate = 120;
constexpr int kStreamSendRate = 60;
constexpr int kLevelCount = 10;

// The page the online counter pings on the game's web host.
inline constexpr const char* kOnlinePage = "bingung/stickman.php";

// "Level"N for the last N in 1..10 whose name the stored text contains, so a stored "Level10"
// (which also contains "Level1") gives "Level10". None when nothing matches.
std::optional<std::string> LevelFromChoice(std::string_view stored);

// The room the create control makes: the level's own room, or the level, a space and the typed name.
std::string RoomNameFor(std::string_view level, std::string_view typed);

// Whether the online-count control shows for an online count text: hidden when it holds the digit
// "0", else shown exactly when it holds a "1" (1 and 11..19 show it; 0, 2..10 and 20 do not).
bool OnlineButtonShown(std::string_view countText);

// A room-list row's count, for example "2/5".
std::string PlayerCountText(int players, int maxPlayers);

// Feedback texts of the lobby screen.
std::string WaitingText();
std::string ConnectingText(std::string_view server);
std::string NotConnectedText(std::string_view detailedState, std::string_view server);
inline constexpr const char* kConnectFailedText =
    "Connection failed. Check setup and use Setup Wizard to fix configuration.";

// The status screen: "Status: " and the detailed state's name; which controls fit that line.
std::string StatusText(std::string_view detailedState);
bool StatusShowsEntry(std::string_view statusText);
bool StatusShowsRetry(std::string_view statusText);

// ---- beside the texts above: what a player would otherwise be left guessing ----

// Whether a listed room belongs to a level: the level's own room or "<level> <name>".
bool RoomOfLevel(std::string_view room, std::string_view level);
bool RoomHasSpace(const RoomInfo& room);
// What a room list shows (names, counts, open), as one text to compare with what the rows show.
std::string RoomListKey(const std::vector<RoomInfo>& rooms);

// Quick match: the fullest open room of the level with space (not yet tried), else a new room: the
// level's own name when it is free, else "<level> 2", "<level> 3", ...
struct QuickMatchChoice {
  std::string room;
  bool create = false;
};
QuickMatchChoice ChooseQuickMatch(const std::vector<RoomInfo>& rooms, std::string_view level,
                                  const std::set<std::string>& tried);

// The line shown when creating or joining a room failed.
std::string RoomFailureText(bool creating, std::string_view room, net::ErrorCode code);

// The connection line under the room list.
struct ConnectionView {
  std::string server;
  bool connected = false, connecting = false, reconnecting = false, everConnected = false, offline = false;
  int attempt = 0;
  double secondsUntilRetry = 0;
  uint32_t roundTripMs = 0;
  int playersOnline = 0;
};
std::string ConnectionLine(const ConnectionView& v);

// The typed line of the chat-like entry, shown in lower case (ASCII letters).
std::string LowerCase(std::string_view text);

}  // namespace bv::lobby
