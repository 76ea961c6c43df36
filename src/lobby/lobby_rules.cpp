#include "lobby/lobby_rules.h"

#include <cctype>

namespace bv::lobby {

std::optional<std::string> LevelFromChoice(std::string_view stored) {
  std::optional<std::string> level;
  for (int n = 1; n <= kLevelCount; ++n) {
    std::string name = "Level" + std::to_string(n);
    if (stored.find(name) != std::string_view::npos) level = std::move(name);
  }
  return level;
}

std::string RoomNameFor(std::string_view level, std::string_view typed) {
  std::string room(level);
  if (!typed.empty()) room.append(" ").append(typed);
  return room;
}

bool OnlineButtonShown(std::string_view countText) {
  if (countText.find('0') != std::string_view::npos) return false;
  return countText.find('1') != std::string_view::npos;
}

std::string PlayerCountText(int players, int maxPlayers) {
  return std::to_string(players) + "/" + std::to_string(maxPlayers);
}

std::string WaitingText() { return "Please Wait ...\nLoading Resources ...  \nPlease Be Patient ... ^_^"; }

std::string ConnectingText(std::string_view server) { return "Connecting to: " + std::string(server); }

std::string NotConnectedText(std::string_view detailedState, std::string_view server) {
  return "Not connected. Check console output. Detailed connection state: " + std::string(detailedState) +
         " Server: " + std::string(server);
}

std::string StatusText(std::string_view detailedState) { return "Status: " + std::string(detailedState); }

bool StatusShowsEntry(std::string_view statusText) {
  return statusText == "Status: ConnectedToMaster" || statusText == "Status: JoinedLobby";
}

bool StatusShowsRetry(std::string_view statusText) { return statusText == "Status: PeerCreated"; }

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace bv::lobby
