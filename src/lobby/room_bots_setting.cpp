/*
 * Steps a stored number round a short cycle and shows it; the preference is the only state, and
 * Show reads it afresh.
 */
#include "lobby/room_bots_setting.h"

#include <algorithm>

#include "platform/core/prefs.h"
#include "progress/pref_keys.h"

namespace bv {

namespace {
constexpr int kMostRoomBots = 4;
}

void RoomBotsSetting::Describe(Fields<RoomBotsSetting>& f) {
  f.Field("label", &RoomBotsSetting::label).Method("Cycle", &RoomBotsSetting::Cycle);
}

void RoomBotsSetting::Cycle() {
  const int n = engine().prefs().GetInt(kPrefRoomBots, 0);
  // Presses give 1, 2, 3, 4, then 0; a stored 9 or -3 also goes to 0.
  engine().prefs().SetInt(kPrefRoomBots, n >= kMostRoomBots || n < 0 ? 0 : n + 1);
  Show();
}

void RoomBotsSetting::Show() {
  if (!label) return;
  label->text =
      "Room bots: " + std::to_string(std::clamp(engine().prefs().GetInt(kPrefRoomBots, 0), 0, kMostRoomBots));
}

}  // namespace bv
