// How far a bot's skills reach, read from what the fighter swings or fires: a hit box the fighter
// holds reaches as far as its end, a launched projectile as far as it flies before its life ends.
#pragma once

#include <vector>

#include "platform/core/engine.h"

namespace bv {

class PlayerController;

struct BotSkill {
  int number = 0;
  float reach = 1;     // from the fighter's centre, along its facing
  bool melee = false;  // a hit box held by the fighter: it has to stand next to its target
};

// The skills given, each with its reach; numbers outside 1..100 are left out.
std::vector<BotSkill> BotSkillReach(Engine& engine, const PlayerController& fighter,
                                    const std::vector<int>& skills);

}  // namespace bv
