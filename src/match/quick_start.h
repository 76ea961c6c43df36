// The quick start into a match: connect (to a server, the built-in default or offline), join or
// create the named room for at most five players, then load the level for everyone in it.
//   brawlvane --level Level1 --room NAME [--name NICK] [--server HOST:PORT | --offline [--bots N]]
#pragma once

#include <string>

#include "platform/net/net_behaviour.h"

namespace bv {

struct QuickStartOptions {
  std::string level;
  std::string room;
  std::string nick;    // empty: the stored "playerName", else "Player"
  std::string server;  // empty: the stored choice, else the built-in default
  bool offline = false;
  int bots = -1;                    // offline only: 0..4 bots; -1 the stored setting
  std::string botLevel = "normal";  // "easy", "normal" or "hard"
};

// Checks the options and begins; the rest happens in the frames that follow. Returns "" or what is
// wrong with the options.
std::string StartQuickMatch(Engine& engine, const QuickStartOptions& options);

// Drives the steps above from one kept object, which removes itself once the level is loaded.
class QuickStart : public NetBehaviour {
  BV_BEHAVIOUR(QuickStart)
 public:
  QuickStartOptions options;
  void Start() override;
  void Update() override;
  void OnConnectedToMaster() override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(net::ErrorCode code, const std::string& message) override;
  void OnCreateRoomFailed(net::ErrorCode code, const std::string& message) override;
  void OnConnectionFailed(DisconnectCause cause) override;

 private:
  // What a player without the match sees: the game's first screen, with the reason in the log.
  void GiveUp(const std::string& why);
  bool joined_ = false;
};

}  // namespace bv
