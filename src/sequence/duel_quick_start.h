// The quick start into a duel: connect (to a server, the built-in default or offline), join or
// create the duel room of that name for two players, then open the duel.
//   brawlvane --duel --room NAME [--name NICK] [--server HOST:PORT | --offline]
#pragma once

#include <string>

#include "lobby/quick_start_base.h"

namespace bv {

struct DuelStartOptions {
  std::string room;
  std::string nick;    // empty: the stored "playerName", else "Player"
  std::string server;  // empty: the built-in default
  bool offline = false;
};

// Checks the options and begins; the rest happens in the frames that follow. Returns "" or what is
// wrong with the options.
std::string StartQuickDuel(Engine& engine, const DuelStartOptions& options);

class DuelQuickStart : public QuickStartBase {
  BV_BEHAVIOUR(DuelQuickStart)
 public:
  DuelStartOptions options;
  std::string duelScene = "Duel";
  void Start() override;
  void OnConnectedToMaster() override;
  void OnJoinedRoom() override;

 protected:
  const std::string& TargetScene() const override { return duelScene; }
  std::string Label() const override { return "duel quick start"; }
  std::string FailedTo(bool creating) const override {
    return (creating ? "cannot open the duel '" : "cannot join the duel '") + options.room + "'";
  }
};

}  // namespace bv
