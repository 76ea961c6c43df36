/*
 * Turns pointer events on UI controls into shared InputLayer state. A button counts the pointers
 * on it and passes each change to Hold, which adds to a count per name and a sum per axis, so
 * several buttons can share either. The joystick instead overwrites its axes with the latest drag
 * position.
 */
#include "platform/input/virtual_controls.h"

#include <cmath>

#include "platform/input/bindings.h"
#include "platform/render/screen.h"

namespace bv {

void VirtualButton::Describe(Fields<VirtualButton>& f) {
  f.Field("buttonName", &VirtualButton::buttonName)
      .Field("axis", &VirtualButton::axis)
      .Field("axisValue", &VirtualButton::axisValue)
      .Field("pressedTint", &VirtualButton::pressedTint);
}

void VirtualButton::Hold(bool on) {
  InputLayer& layer = InputLayer::Of(engine());
  // pointers_ has already changed here, so the axis moves only for the first pointer down and the
  // last one up; a second finger adds nothing.
  if (!axis.empty() && (on ? pointers_ == 1 : pointers_ == 0))
    layer.buttonAxes[axis] += on ? axisValue : -axisValue;
  bool lit = pointers_ > 0;
  if (!buttonName.empty()) {
    if (on) layer.pressedSinceLastFrame.insert(buttonName);
    auto& held = layer.virtualHeld[buttonName];
    held = std::max(0, held + (on ? 1 : -1));
    lit = held > 0;
  }
  if (auto* g = GetComponent<Graphic>()) g->tint = lit ? pressedTint : Color{1, 1, 1, 1};
}

void VirtualButton::OnPointerDown(Vec2) {
  ++pointers_;
  Hold(true);
}

void VirtualButton::OnPointerUp(Vec2, bool) {
  if (pointers_ == 0) return;
  --pointers_;
  Hold(false);
}

void VirtualButton::OnDisable() {
  while (pointers_ > 0) OnPointerUp({}, false);
}

void VirtualJoystick::Describe(Fields<VirtualJoystick>& f) {
  f.Field("horizontalAxis", &VirtualJoystick::horizontalAxis)
      .Field("verticalAxis", &VirtualJoystick::verticalAxis)
      .Field("knob", &VirtualJoystick::knob)
      .Field("radius", &VirtualJoystick::radius)
      .Field("deadZone", &VirtualJoystick::deadZone);
}

void VirtualJoystick::OnPointerDrag(Vec2 screen) {
  auto* rt = GetComponent<RectTransform>();
  // A transform scaled to nothing has no inverse, and a radius of zero would divide by zero below.
  if (!rt || std::fabs(rt->toPixels().Determinant()) < 1e-9f || radius <= 0) return;
  Vec2 px{screen.x, static_cast<float>(Screen::height()) - screen.y};
  Vec2 l = rt->toPixels().Inverse().Apply(px) - (rt->rectMin() + rt->rectMax()) * 0.5f;
  Vec2 v = l / radius;
  if (v.Length() > 1) v = v.Normalized();
  Set(v);
}

void VirtualJoystick::Set(Vec2 v) {
  value_ = v;
  if (knob) knob->anchoredPosition = v * radius;
  auto dz = [this](float a) {
    if (std::fabs(a) < deadZone) return 0.0f;
    // Stretches the travel past the dead zone over the full range, so the output starts from 0
    // without a jump: with deadZone 0.15, 0.575 gives 0.425 / 0.85 = 0.5.
    return (a - std::copysign(deadZone, a)) / (1 - deadZone);
  };
  InputLayer& layer = InputLayer::Of(engine());
  if (!horizontalAxis.empty()) layer.virtualAxes[horizontalAxis] = dz(v.x);
  if (!verticalAxis.empty()) layer.virtualAxes[verticalAxis] = dz(v.y);
}

}  // namespace bv
