// What drives a fighter this client owns in place of the player's own input: a bot. It presses the
// same named buttons and axes the input has ("Horizontal", "Jump", "Charge", "Blink", "F1".."F100"),
// so the fighter goes through the same firing table, charge, blink and calls.
#pragma once

#include <string_view>

namespace bv {

class PlayerController;

class FighterDriver {
 public:
  virtual ~FighterDriver() = default;
  // Called at the start of each frame of the driven fighter, before it reads a button.
  virtual void Think(PlayerController& fighter) = 0;
  virtual bool ButtonDown(std::string_view name) const = 0;
  virtual float Axis(std::string_view name) const = 0;
  // The skills unlocked for the driven fighter (1..100).
  virtual bool Unlocked(int skill) const = 0;
  // The driven fighter is down; the driver decides when it respawns.
  virtual void Down(PlayerController& fighter) = 0;
};

}  // namespace bv
