// The lobby's control for bots in online rooms: how many bots this player, as a room's master,
// fills the room's free places with (0 to 4, stored in the preferences). Each press steps it on.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/graphics.h"

namespace bv {

class RoomBotsSetting : public Behaviour {
  BV_BEHAVIOUR(RoomBotsSetting)
 public:
  Ref<Text> label;  // "Room bots: N"
  static void Describe(Fields<RoomBotsSetting>& f);
  void Start() override { Show(); }
  void Cycle();
  void Show();
};

}  // namespace bv
