/*
 * Turns a stored preference and the last input device into which control objects are active.
 * ControlsModeSwitch writes the preference and OnScreenControls reads it again on every Update, so
 * a new choice takes effect without either class calling the other.
 */
#include "progress/onscreen_controls.h"

#include "platform/input/bindings.h"

namespace bv {
namespace {
// Apply runs every frame, so SetActive is called only when the state really changes.
void Show(const Ref<GameObject>& o, bool on) {
  if (o && o->activeSelf() != on) o->SetActive(on);
}
}  // namespace

ControlsMode ReadControlsMode(const Prefs& prefs) {
  std::string v = prefs.GetString(kControlsModeKey, "automatic");
  if (v == "shown") return ControlsMode::Shown;
  if (v == "hidden") return ControlsMode::Hidden;
  // Any other stored text also counts as automatic.
  return ControlsMode::Automatic;
}

const char* ControlsModeName(ControlsMode mode) {
  switch (mode) {
    case ControlsMode::Shown:
      return "shown";
    case ControlsMode::Hidden:
      return "hidden";
    default:
      return "automatic";
  }
}

void WriteControlsMode(Prefs& prefs, ControlsMode mode) {
  prefs.SetString(kControlsModeKey, ControlsModeName(mode));
}

void OnScreenControls::Describe(Fields<OnScreenControls>& f) {
  f.Field("touchOnly", &OnScreenControls::touchOnly).Field("keyHints", &OnScreenControls::keyHints);
}

void OnScreenControls::Apply() {
  switch (ReadControlsMode(engine().prefs())) {
    case ControlsMode::Shown:
      shown_ = true;
      break;
    case ControlsMode::Hidden:
      shown_ = false;
      break;
    // A device that matches neither test leaves shown_ as it was. It begins false, so in this mode
    // the touch controls stay hidden until a touch is the last input.
    case ControlsMode::Automatic: {
      InputDevice d = InputLayer::Of(engine()).lastDevice;
      if (d == InputDevice::Touch) shown_ = true;
      if (d == InputDevice::Keyboard || d == InputDevice::Gamepad) shown_ = false;
      break;
    }
  }
  for (auto& o : touchOnly) Show(o, shown_);
  for (auto& o : keyHints) Show(o, !shown_);
}

void ControlsModeSwitch::Describe(Fields<ControlsModeSwitch>& f) {
  f.Field("markAutomatic", &ControlsModeSwitch::markAutomatic)
      .Field("markShown", &ControlsModeSwitch::markShown)
      .Field("markHidden", &ControlsModeSwitch::markHidden)
      .Method("SetAutomatic", &ControlsModeSwitch::SetAutomatic)
      .Method("SetShown", &ControlsModeSwitch::SetShown)
      .Method("SetHidden", &ControlsModeSwitch::SetHidden);
}

void ControlsModeSwitch::Set(ControlsMode m) {
  WriteControlsMode(engine().prefs(), m);
  // Must follow the write, because Mark reads the preference back to choose the marker.
  Mark();
}

void ControlsModeSwitch::Mark() {
  ControlsMode m = ReadControlsMode(engine().prefs());
  Show(markAutomatic, m == ControlsMode::Automatic);
  Show(markShown, m == ControlsMode::Shown);
  Show(markHidden, m == ControlsMode::Hidden);
}

}  // namespace bv
