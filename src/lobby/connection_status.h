// Small screens beside the lobby: the connection status line with the controls that fit it, and
// the server-full panel with the online-counter ping.
#pragma once

#include <string>

#include "platform/net/net_behaviour.h"

namespace bv {

class InputField;
class Text;

class ShowStatus : public Behaviour {
  BV_BEHAVIOUR(ShowStatus)
 public:
  Ref<Text> status;
  Ref<GameObject> rtrbtn;    // retry control, shown before connecting starts
  Ref<GameObject> txtfield;  // entry area, shown once connected
  Ref<InputField> inptfield;

  static void Describe(Fields<ShowStatus>& f);

  void Update() override;
};

class GameConnect : public NetBehaviour {
  BV_BEHAVIOUR(GameConnect)
 public:
  Ref<GameObject> panelccu;        // server full
  std::string countPlayersOnline;  // a scene setting: joining a lobby pings the page when it holds "1"

  static void Describe(Fields<GameConnect>& f);

  void closeCCU();
  void apasih();
  Routine bunyikan();
  Routine GetData();

  void OnMaxUsersReached() override;
  void OnJoinedLobby() override;
};

}  // namespace bv
