// What the quick starts (into a match, into a duel) share: the player's name, the client settings,
// going offline or connecting, giving up to the game's first screen when the room cannot be had,
// and removing themselves once their scene runs. A quick start says which room it enters (in
// OnConnectedToMaster), which scene it waits for and how it names its failures.
#pragma once

#include <string>

#include "platform/net/net_behaviour.h"

namespace bv {

class QuickStartBase : public NetBehaviour {
 public:
  void Update() override;
  void OnJoinRoomFailed(net::ErrorCode code, const std::string& message) override;
  void OnCreateRoomFailed(net::ErrorCode code, const std::string& message) override;
  void OnConnectionFailed(DisconnectCause cause) override;

 protected:
  // Sets the nick (given, else the stored "playerName", else "Player") and the client settings,
  // then goes offline (OnConnectedToMaster follows next frame) or connects to `server`.
  void Begin(const std::string& nick, const std::string& server, bool offline, bool storedServerWhenEmpty);
  // The scene after whose start this object goes.
  virtual const std::string& TargetScene() const = 0;
  // The log's name of this start ("quick start") and what failed ("cannot join 'x'").
  virtual std::string Label() const = 0;
  virtual std::string FailedTo(bool creating) const = 0;
  // What a player without the room sees: the game's first screen, with the reason in the log.
  void GiveUp(const std::string& why);

  bool joined_ = false;
};

}  // namespace bv
