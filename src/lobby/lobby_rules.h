// The lobby's decisions and texts, apart from the screen that shows them: which level a stored
// choice names, what a room is called, and what the status line says for each connection state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The typed line of the chat-like entry, shown in lower case (ASCII letters).
std::string LowerCase(std::string_view text);

}  // namespace bv::lobby
