// Bots in an online room: the room's master fills free places with up to `wanted` bots. Each is a
// member of the room that the master's client drives: its fighter is created and owned here and
// fights through the same calls and stream as a player's. A player entering a full room takes the
// newest bot's place (the server sends the bot away), and a master's bots leave with it; a new
// master fills the room with its own.
#pragma once

#include <map>

#include "match/bot_controller.h"
#include "platform/net/net_behaviour.h"

namespace bv {

class RoomBots : public NetBehaviour {
  BV_BEHAVIOUR(RoomBots)
 public:
  int wanted = 0;
  BotLevel level = BotLevel::Normal;
  float askEvery = 1;  // seconds between requests while one is unanswered

  void Update() override;
  void OnPlayerEnteredRoom(const NetPlayer& player) override;
  void OnPlayerLeftRoom(const NetPlayer& player) override;
  void OnDestroy() override;

  // The fighters of this client's bots, by the bot's actor number.
  const std::map<int32_t, Ref<GameObject>>& fighters() const { return fighters_; }

 private:
  void Drive(PlayerRef bot);
  std::map<int32_t, Ref<GameObject>> fighters_;
  double askedAt_ = -1;
};

}  // namespace bv
