// The duel's controls. The keyboard is plain keys (W, A, S, D, Space); the on-screen joystick and
// wave button of the duel scene and a game controller drive the same.
#pragma once

#include "platform/core/math.h"

namespace bv {
class Engine;
}

namespace bv::sequence {

// Names the duel scene's on-screen controls feed.
inline constexpr const char* kStickX = "DuelX";
inline constexpr const char* kStickY = "DuelY";
inline constexpr const char* kWaveButton = "Wave";
// The controller button the window reports for A.
inline constexpr const char* kPadWave = "Jump";

struct MoveKeys {
  bool up = false, left = false, down = false, right = false;
  bool any() const { return up || left || down || right; }
};
MoveKeys HeldMoveKeys(Engine& engine);
// The on-screen joystick plus the controller's left stick, each axis in -1..1.
Vec2 StickDirection(Engine& engine);
// Space or the on-screen wave button went down this frame, or padDown (the controller's A).
bool WaveDown(Engine& engine, bool padDown);
bool PadWaveHeld(Engine& engine);

}  // namespace bv::sequence
