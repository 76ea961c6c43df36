// The named input layer: virtual buttons ("F1".."F100", "Charge", "Blink", "Jump", the rope's
// "Rope" aimed at the pointer and "RopeForward" thrown up ahead) and the axis
// "Horizontal" are fed by the on-screen controls, desktop keys and a game controller. Each frame the
// router merges them and writes changes into Input, so went-down / held / went-up come out as for
// any other button; names set directly (the headless script) are left alone. A press that came and
// went between two frames (a tap shorter than a frame) still holds its name for one frame, and a
// press right after such a tap goes down again, so no press is lost.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

// What the player touched last: the on-screen controls show for touch and hide for the others.
enum class InputDevice { None, Touch, Keyboard, Gamepad };

struct KeyBinding {
  std::string key;      // key name as Input knows it ("A", "Left", "1")
  std::string name;     // virtual button or axis
  float axisValue = 0;  // 0: a button; otherwise the key pushes the axis this way
};

// Per-engine settings and the state the sources write.
struct InputLayer {
  std::vector<KeyBinding> keys = DefaultKeys();
  // Digit keys 1..9, 0 fire skills 10(page-1)+1 .. 10(page-1)+10.
  int skillPage = 1;
  bool digitSkills = true;

  // On-screen controls: how many controls hold each name, and axis contributions.
  std::map<std::string, int, std::less<>> virtualHeld;
  // Names pressed since the router last ran (on-screen and pad presses that may be gone already).
  std::set<std::string, std::less<>> pressedSinceLastFrame;
  std::map<std::string, float, std::less<>> virtualAxes;
  std::map<std::string, float, std::less<>> buttonAxes;  // held on-screen movement buttons
  // The game controller, written by the window backend.
  std::set<std::string, std::less<>> padHeld;
  std::map<std::string, float, std::less<>> padAxes;
  InputDevice lastDevice = InputDevice::None;

  static std::vector<KeyBinding> DefaultKeys();
  static InputLayer& Of(Engine& e) { return e.Statics<InputLayer>(); }
  // Page of the skill bar that the digit keys fire (1..10).
  static void SetSkillPage(int page);
};

class InputRouter : public EngineSystem {
 public:
  explicit InputRouter(Engine& e) : engine_(e) {}
  void BeginFrame() override;

 private:
  Engine& engine_;
  std::map<std::string, bool, std::less<>> lastButtons_;
  std::map<std::string, float, std::less<>> lastAxes_;
  std::set<std::string, std::less<>> tapped_;  // held last frame only for a tap
};

}  // namespace bv
