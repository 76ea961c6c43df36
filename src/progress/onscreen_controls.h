// The on-screen controls on a desktop: a preference "automatic" / "shown" / "hidden" decides
// whether the joystick and the jump, charge and blink buttons are drawn. Automatic shows them once
// a touch is seen and hides them when the keyboard or a game controller is used; the skill bar
// stays either way, as a strip along the bottom edge.
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

enum class ControlsMode { Automatic, Shown, Hidden };

// Preference key and its three values.
constexpr const char* kControlsModeKey = "onScreenControls";
ControlsMode ReadControlsMode(const Prefs& prefs);
void WriteControlsMode(Prefs& prefs, ControlsMode mode);
const char* ControlsModeName(ControlsMode mode);

// On the match's control layer: shows or hides the touch controls, and the key hints opposite.
class OnScreenControls : public Behaviour {
  BV_BEHAVIOUR(OnScreenControls)
 public:
  // Groups that hold only touch controls (joystick, jump, charge, blink); the panels inside them
  // keep choosing among their own children.
  std::vector<Ref<GameObject>> touchOnly;
  std::vector<Ref<GameObject>> keyHints;  // labels shown while the touch controls are not
  static void Describe(Fields<OnScreenControls>& f);
  void Start() override { Apply(); }
  void Update() override { Apply(); }

  bool touchShown() const { return shown_; }

 private:
  void Apply();
  bool shown_ = false;
};

// A three-way switch of the settings screen for the preference, with a marker per choice.
class ControlsModeSwitch : public Behaviour {
  BV_BEHAVIOUR(ControlsModeSwitch)
 public:
  Ref<GameObject> markAutomatic, markShown, markHidden;
  static void Describe(Fields<ControlsModeSwitch>& f);
  void Start() override { Mark(); }
  void SetAutomatic() { Set(ControlsMode::Automatic); }
  void SetShown() { Set(ControlsMode::Shown); }
  void SetHidden() { Set(ControlsMode::Hidden); }

 private:
  void Set(ControlsMode m);
  void Mark();
};

}  // namespace bv
