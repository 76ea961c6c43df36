/*
 * Turns names, room lists and connection states into decisions and player texts, keeping no state
 * of its own. Room names tie much of it together: RoomNameFor joins level and typed name with a
 * space, RoomOfLevel recognises that shape, and ChooseQuickMatch relies on it. The status tests
 * compare whole lines, so a change to the prefix in StatusText must be made in them too.
 */
#include "lobby/lobby_rules.h"

#include <cctype>

namespace bv::lobby {

std::optional<std::string> LevelFromChoice(std::string_view stored) {
  std::optional<std::string> level;
  for (int n = 1; n <= kLevelCount; ++n) {
    std::string name = "Level" + std::to_string(n);
    // Later matches overwrite earlier ones, so the highest number wins. "Level12" gives "Level1",
    // since it contains that name and the count stops at kLevelCount.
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
  // Tested before the "1", so "101" stays hidden while "21" shows. An empty text fails both
  // searches and hides the control.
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

bool RoomOfLevel(std::string_view room, std::string_view level) {
  if (room == level) return true;
  // The space keeps levels apart: for "Level1", the room "Level10" has the right prefix but a '0'
  // at index 6, while "Level1 fun" passes. The size test comes first so that this index exists.
  return room.size() > level.size() && room.substr(0, level.size()) == level && room[level.size()] == ' ';
}

bool RoomHasSpace(const RoomInfo& room) { return room.open && room.playerCount < room.maxPlayers; }

// Room order is part of the key, so the same rooms in another order count as a change. A closed
// room "A" with two of five players gives "A\n2/5 closed\n".
std::string RoomListKey(const std::vector<RoomInfo>& rooms) {
  std::string key;
  for (const RoomInfo& r : rooms)
    key += r.name + '\n' + PlayerCountText(r.playerCount, r.maxPlayers) + (r.open ? "\n" : " closed\n");
  return key;
}

QuickMatchChoice ChooseQuickMatch(const std::vector<RoomInfo>& rooms, std::string_view level,
                                  const std::set<std::string>& tried) {
  // The strict comparison keeps the first of equally full rooms: with 2, 4 and 4 players the
  // second is taken.
  const RoomInfo* best = nullptr;
  for (auto& r : rooms)
    if (RoomOfLevel(r.name, level) && RoomHasSpace(r) && !tried.count(r.name) &&
        (!best || r.playerCount > best->playerCount))
      best = &r;
  if (best) return {best->name, false};
  // A name is taken if it was tried or is listed at all, even by a full or closed room, since
  // creating it would collide.
  auto taken = [&](const std::string& name) {
    if (tried.count(name)) return true;
    for (auto& r : rooms)
      if (r.name == name) return true;
    return false;
  };
  std::string name(level);
  // With "Level3" full and "Level3 2" already tried, this stops at "Level3 3". It ends because
  // both collections are finite.
  for (int n = 2; taken(name); ++n) name = std::string(level) + " " + std::to_string(n);
  return {name, true};
}

std::string RoomFailureText(bool creating, std::string_view room, net::ErrorCode code) {
  std::string r = "\"" + std::string(room) + "\"";
  switch (code) {
    case net::ErrorCode::NameTaken:
      return "Room " + r + " already exists: type another name, or tap it in the list to join.";
    case net::ErrorCode::RoomFull:
      return "Room " + r + " is full: pick another room or press Quick match.";
    case net::ErrorCode::RoomClosed:
      return "Room " + r + " is closed to new players.";
    case net::ErrorCode::RoomMissing:
      return "Room " + r + " is gone: its players have left.";
    case net::ErrorCode::TooManyRooms:
      return "The server has no space for another room right now.";
    // The only branch where `creating` changes the wording; the cases above read the same for both
    // requests.
    default:
      return std::string(creating ? "Could not create " : "Could not join ") + r + ": " +
             net::ErrorText(code) + ".";
  }
}

// The order of the tests decides when several flags are set: offline hides everything else, and a
// running attempt hides the wait for the next one.
std::string ConnectionLine(const ConnectionView& v) {
  if (v.offline) return "Playing offline. Create / Join goes back online.";
  if (v.connected) {
    std::string line = "Connected to " + v.server;
    if (v.roundTripMs > 0) line += " (" + std::to_string(v.roundTripMs) + " ms)";
    return line;
  }
  if (v.connecting)
    return (v.attempt > 0 ? "Reconnecting to " : "Connecting to ") + v.server +
           (v.attempt > 0 ? " (attempt " + std::to_string(v.attempt + 1) + ") ..." : " ...");
  if (v.reconnecting) {
    // Rounds up so that the countdown does not show 0 while a noticeable wait remains: 2.1 becomes
    // 3, and exactly 2 stays 2.
    int secs = static_cast<int>(v.secondsUntilRetry + 0.999);
    std::string why =
        v.everConnected ? "Connection to " + v.server + " lost." : "No server answers at " + v.server + ".";
    return why + " Trying again in " + std::to_string(secs) + " s ...";
  }
  return "Not connected to " + v.server + ". Press Reconnect to try again.";
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes outside ASCII can be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace bv::lobby
