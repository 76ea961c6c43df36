// The quick start into a match: connect (to a server, the built-in default or offline), join or
// create the named room for at most five players, then load the level for everyone in it.
//   brawlvane --level Level1 --room NAME [--name NICK] [--server HOST:PORT | --offline [--bots N]]
#pragma once

#include <string>

#include "lobby/quick_start_base.h"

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
class QuickStart : public QuickStartBase {
  BV_BEHAVIOUR(QuickStart)
 public:
  QuickStartOptions options;
  void Start() override;
  void OnConnectedToMaster() override;
  void OnJoinedRoom() override;

 protected:
  const std::string& TargetScene() const override { return options.level; }
  std::string Label() const override { return "quick start"; }
  std::string FailedTo(bool creating) const override {
    return (creating ? "cannot create '" : "cannot join '") + options.room + "'";
  }
};

}  // namespace bv
