// The on-screen joystick and buttons. They are UI controls on a screen canvas and feed the named
// input layer (see bindings.h): a held button holds its name, the joystick sets its axes.
#pragma once

#include <string>

#include "platform/ui/graphics.h"

namespace bv {

class VirtualButton : public Behaviour, public PointerHandler {
  BV_BEHAVIOUR(VirtualButton)
 public:
  std::string buttonName = "Jump";  // empty: no button
  // A movement button: while held it pushes this axis by axisValue.
  std::string axis;
  float axisValue = 0;
  Color pressedTint{0.75f, 0.75f, 0.75f, 1};
  static void Describe(Fields<VirtualButton>& f);

  bool held() const { return pointers_ > 0; }
  void OnPointerDown(Vec2) override;
  void OnPointerUp(Vec2, bool) override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }

 private:
  void Hold(bool on);
  int pointers_ = 0;
};

class VirtualJoystick : public Behaviour, public PointerHandler {
  BV_BEHAVIOUR(VirtualJoystick)
 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis;  // empty: none
  Ref<RectTransform> knob;
  float radius = 70;  // canvas units of travel
  float deadZone = 0.15f;
  static void Describe(Fields<VirtualJoystick>& f);

  Vec2 value() const { return value_; }
  void OnPointerDown(Vec2 p) override { OnPointerDrag(p); }
  void OnPointerDrag(Vec2 p) override;
  void OnPointerUp(Vec2, bool) override { Set({0, 0}); }
  void OnDisable() override { Set({0, 0}); }
  void OnDestroy() override { OnDisable(); }

 private:
  void Set(Vec2 v);
  Vec2 value_{};
};

}  // namespace bv
