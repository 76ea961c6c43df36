// How a skill looks on its pick-up and its button: a colour family and an icon that tell what the
// skill does (a sword, a shield, a shot, a strike, a delayed launch), taken from the skill table.
#pragma once

#include <string>

#include "platform/core/math.h"

namespace bv {

enum class SkillFamily { Shot, Strike, Sword, Shield, Launch, Unknown };

struct SkillLook {
  SkillFamily family = SkillFamily::Unknown;
  Color color;       // the family's colour
  Color dark;        // the same, dark enough to read on white
  std::string icon;  // one symbol
};

// The look of skill n (1..100); any other n looks unknown.
SkillLook SkillLookOf(int n);

}  // namespace bv
