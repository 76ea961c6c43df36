// UI controls: buttons, input fields and sliders. Each reacts to pointers pressed on its own
// graphic or a child's; events fire during the UI's pointer pass at the start of the frame.
#pragma once

#include <string>

#include "platform/ui/events.h"
#include "platform/ui/graphics.h"

namespace bv {

class Button : public Behaviour, public PointerHandler {
  BV_BEHAVIOUR(Button)
 public:
  bool interactable = true;  // a button that is not pressable still blocks touches
  UIEvent onClick;
  Ref<Graphic> targetGraphic;  // default: the graphic on the same object
  Color pressedTint{0.8f, 0.8f, 0.8f, 1};
  Color disabledTint{0.6f, 0.6f, 0.6f, 0.55f};
  static void Describe(Fields<Button>& f);

  // Presses the button as a tap would: onClick fires when it is pressable.
  void Press();
  bool pressed() const { return pressed_; }

  void Start() override;
  void LateUpdate() override;
  void OnPointerDown(Vec2) override { pressed_ = true; }
  void OnPointerUp(Vec2, bool inside) override;
  void Dump(DumpWriter& out) const override;

 private:
  bool pressed_ = false;
};

class Slider : public Behaviour, public PointerHandler {
  BV_BEHAVIOUR(Slider)
 public:
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  bool interactable = true;
  UIFloatEvent onValueChanged;
  Ref<RectTransform> fillRect;    // stretched from the left up to the value
  Ref<RectTransform> handleRect;  // placed at the value
  static void Describe(Fields<Slider>& f);

  float value() const { return value_; }
  // Clamps (and rounds for whole numbers); onValueChanged fires when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;

  void Awake() override;
  void LateUpdate() override;
  void OnPointerDown(Vec2 p) override { OnPointerDrag(p); }
  void OnPointerDrag(Vec2 p) override;
  void Dump(DumpWriter& out) const override;

  float initialValue = 0;  // "value" in data

 private:
  void Place();
  float value_ = 0;
};

class InputField : public Behaviour, public PointerHandler {
  BV_BEHAVIOUR(InputField)
 public:
  Ref<Text> textComponent;  // shows the text
  Ref<Text> placeholder;    // shown while the text is empty
  int characterLimit = 0;   // 0: none
  bool interactable = true;
  UIStringEvent onValueChanged;
  UIStringEvent onEndEdit;
  static void Describe(Fields<InputField>& f);

  const std::string& text() const { return text_; }
  // onValueChanged fires when the text changes.
  void SetText(const std::string& t);
  void SetTextWithoutNotify(const std::string& t);
  bool isFocused() const { return focused_; }
  // Gives the field the keyboard focus.
  void ActivateInputField();
  // Takes the focus away; onEndEdit fires when it had the focus.
  void DeactivateInputField();
  // Typed text (UTF-8; '\b' deletes the last character) and the end of editing by Return.
  void Type(const std::string& typed);

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnPointerDown(Vec2) override;
  void Dump(DumpWriter& out) const override;

  std::string initialText;  // "text" in data

 private:
  std::string text_;
  bool focused_ = false;
};

}  // namespace bv
