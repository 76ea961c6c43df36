// brawlvane-loadgen --bots: real headless game clients, each a player whose own fighter a bot
// drives, in rooms of five of the chosen level; the game's own message mix reaches the server.
#pragma once

#include <string>

namespace loadgen {

struct BotLoadOptions {
  std::string server;
  int clients = 5;  // in this process, rooms of up to five
  double seconds = 10;
  std::string level = "Level1";
  std::string botLevel = "normal";
};

// Joins, measures for `seconds` and prints one JSON line: the clients' CPU, the server's counters
// and the match seen. Returns the exit code.
int RunBotLoad(const BotLoadOptions& options);

}  // namespace loadgen
