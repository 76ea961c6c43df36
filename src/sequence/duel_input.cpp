/*
 * Polls keyboard, on-screen controls and controller afresh on each call and keeps no state between
 * calls.
 */
#include "sequence/duel_input.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/input/bindings.h"

namespace bv::sequence {

MoveKeys HeldMoveKeys(Engine& engine) {
  Input& in = engine.input();
  return {in.GetKey("W"), in.GetKey("A"), in.GetKey("S"), in.GetKey("D")};
}

// An axis with no entry counts as centred.
static float PadAxis(const InputLayer& layer, const char* name) {
  auto it = layer.padAxes.find(name);
  return it == layer.padAxes.end() ? 0.0f : it->second;
}

Vec2 StickDirection(Engine& engine) {
  Input& in = engine.input();
  InputLayer& layer = InputLayer::Of(engine);
  Vec2 v{in.GetAxis(kStickX) + PadAxis(layer, "Horizontal"),
         in.GetAxis(kStickY) + PadAxis(layer, "Vertical")};
  // Both sources add up, so 0.8 and 0.6 give 1.4, cut to 1. The axes are clamped separately, so a
  // diagonal can be longer than 1.
  return {std::clamp(v.x, -1.0f, 1.0f), std::clamp(v.y, -1.0f, 1.0f)};
}

bool PadWaveHeld(Engine& engine) { return InputLayer::Of(engine).padHeld.count(kPadWave) > 0; }

// The caller passes the press edge in padDown, as PadWaveHeld tells only whether the button is
// held.
bool WaveDown(Engine& engine, bool padDown) {
  Input& in = engine.input();
  return in.GetKeyDown("Space") || in.GetButtonDown(kWaveButton) || padDown;
}

}  // namespace bv::sequence
