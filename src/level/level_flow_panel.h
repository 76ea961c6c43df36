// The level-select panel: the buttons of levels 2 to 10 open with the player's level.
#pragma once

#include "platform/core/engine.h"

namespace bv {

class Button;

// Level k's button is pressable from playerLevel k on; every value of 10 or more opens them all.
inline bool LevelButtonOpen(int level, int playerLevel) { return playerLevel >= level; }

class menupenyala : public Behaviour {
  BV_BEHAVIOUR(menupenyala)
 public:
  Ref<Button> b1, b2, b3, b4, b5, b6, b7, b8, b9, b10;

  static void Describe(Fields<menupenyala>& f);

  void Start() override;  // b1 keeps its scene setting
  void AyoAktivkan();     // makes level 1 pressable

  Button* ButtonOf(int level) const;
};

}  // namespace bv
