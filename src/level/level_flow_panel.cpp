/*
 * Sets the level buttons once, on start, from the player's record, and offers a method that opens
 * the first.
 */
#include "level/level_flow_panel.h"

#include "platform/ui/controls.h"
#include "progress/game_control.h"

namespace bv {

void menupenyala::Describe(Fields<menupenyala>& f) {
  f.Field("b1", &menupenyala::b1)
      .Field("b2", &menupenyala::b2)
      .Field("b3", &menupenyala::b3)
      .Field("b4", &menupenyala::b4)
      .Field("b5", &menupenyala::b5)
      .Field("b6", &menupenyala::b6)
      .Field("b7", &menupenyala::b7)
      .Field("b8", &menupenyala::b8)
      .Field("b9", &menupenyala::b9)
      .Field("b10", &menupenyala::b10)
      .Method("AyoAktivkan", &menupenyala::AyoAktivkan);
}

Button* menupenyala::ButtonOf(int level) const {
  // Shifts the 1-based level to an index; outside 1 to 10 the result is null, so callers must test
  // it.
  const Ref<Button>* all[] = {&b1, &b2, &b3, &b4, &b5, &b6, &b7, &b8, &b9, &b10};
  return level >= 1 && level <= 10 ? all[level - 1]->get() : nullptr;
}

void menupenyala::Start() {
  GameControl* record = GameControl::control();
  // No record counts as level 1, which locks 2 to 10. With level 3, buttons 2 and 3 open.
  int playerLevel = record ? record->playerLevel : 1;
  for (int k = 2; k <= 10; ++k)
    if (Button* b = ButtonOf(k)) b->interactable = LevelButtonOpen(k, playerLevel);
}

void menupenyala::AyoAktivkan() {
  if (b1) b1->interactable = true;
}

}  // namespace bv
