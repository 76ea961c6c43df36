// How levels follow each other: the finish line that opens the next level and takes the player
// out of the room, the finish flag, and the level-selection button of the level-select screen.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace bv {

class Animator;

// Reaching the finish of the highest open level opens the next one.
inline bool FinishOpensNext(int playerLevel, int finishedLevel) { return playerLevel == finishedLevel; }

// On the finish-line trigger of a level.
class scenechanger : public Behaviour {
  BV_BEHAVIOUR(scenechanger)
 public:
  int isian = 1;  // the level this finish line ends

  static void Describe(Fields<scenechanger>& f);

  void OnTriggerEnter2D(Collider2D& other) override;
  // Reloads the current scene (bound to a button in the scene).
  void sceneChanger();
  // Three seconds after the finish: save, remove this player's networked objects, leave the room.
  Routine ayolah();
};

// On a finish flag: plays "nyentuh" when the local fighter touches it.
class finishanim : public Behaviour {
  BV_BEHAVIOUR(finishanim)
 public:
  Ref<Animator> anima;  // the first animator on the flag or its children

  static void Describe(Fields<finishanim>& f);

  void Start() override;
  void OnTriggerEnter2D(Collider2D& other) override;
};

// On a level-selection button: stores the level under "stickman" and opens the lobby.
class PindahLevel : public Behaviour {
  BV_BEHAVIOUR(PindahLevel)
 public:
  std::string valuea;

  static void Describe(Fields<PindahLevel>& f);

  void pindahLevelnya();
};

// Whether a collider belongs to this client's own fighter.
bool IsLocalFighter(const Collider2D& other);

}  // namespace bv
