/*
 * Turns pointer and keyboard input into control state and events. Pointer handlers and Type change
 * the state and fire events through one path per control: Press, SetValue or SetText. LateUpdate
 * then copies the state to the tint, anchors or text components, so the visuals follow even when a
 * field was set directly. Input fields also share the engine's single text focus flag, which has
 * to be handed over in order.
 */
#include "platform/ui/controls.h"

#include <cmath>

#include "platform/core/dump.h"
#include "platform/render/screen.h"

namespace bv {

// ---- Button ----

void Button::Describe(Fields<Button>& f) {
  f.Field("interactable", &Button::interactable)
      .Field("onClick", &Button::onClick)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("pressedTint", &Button::pressedTint)
      .Field("disabledTint", &Button::disabledTint);
  f.Method("Press", &Button::Press);
}

void Button::Start() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Button::Press() {
  if (interactable && isActiveAndEnabled()) onClick.Invoke(engine());
}

// The press is cleared before Press runs, so a listener already sees the button as released.
// Letting go outside the button cancels the click.
void Button::OnPointerUp(Vec2, bool inside) {
  bool was = pressed_;
  pressed_ = false;
  if (was && inside) Press();
}

void Button::LateUpdate() {
  if (!targetGraphic) return;
  targetGraphic->tint = !interactable ? disabledTint : pressed_ ? pressedTint : Color{1, 1, 1, 1};
}

void Button::Dump(DumpWriter& out) const { out.Set("interactable", interactable); }

// ---- Slider ----

void Slider::Describe(Fields<Slider>& f) {
  f.Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("interactable", &Slider::interactable)
      .Field("value", &Slider::initialValue)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect);
}

// The loaded value gets the same clamping and rounding as later ones, but fires no event.
void Slider::Awake() { SetValueWithoutNotify(initialValue); }

void Slider::SetValueWithoutNotify(float v) {
  // The bounds may be given in reverse, while std::clamp requires lo <= hi.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN would pass through the clamp, so it and the infinities become the lower bound.
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  value_ = v;
  Place();
}

void Slider::SetValue(float v) {
  float old = value_;
  SetValueWithoutNotify(v);
  // Compares the stored result, not the request: dragging further past the end of the range fires
  // nothing.
  if (value_ != old) onValueChanged.Invoke(engine(), value_);
}

float Slider::normalizedValue() const {
  // Equal bounds would divide by zero. Reversed bounds work: from 10 down to 0, a value of 2.5
  // gives (2.5 - 10) / (0 - 10) = 0.75.
  return maxValue == minValue ? 0.0f : Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::Place() {
  float t = normalizedValue();
  if (fillRect) {
    fillRect->anchorMin = {0, 0};
    fillRect->anchorMax = {t, 1};
  }
  if (handleRect) {
    // Just the horizontal anchors move; the handle keeps its own vertical ones.
    handleRect->anchorMin = {t, handleRect->anchorMin.y};
    handleRect->anchorMax = {t, handleRect->anchorMax.y};
  }
}

void Slider::LateUpdate() { Place(); }

void Slider::OnPointerDrag(Vec2 screen) {
  if (!interactable) return;
  auto* rt = GetComponent<RectTransform>();
  // A rect scaled to nothing has no usable inverse to map the pointer back with.
  if (!rt || std::fabs(rt->toPixels().Determinant()) < 1e-9f) return;
  // Pointer positions count y from the bottom, the rect's pixel space from the top.
  Vec2 px{screen.x, static_cast<float>(Screen::height()) - screen.y};
  Vec2 l = rt->toPixels().Inverse().Apply(px);
  float w = rt->rectMax().x - rt->rectMin().x;
  if (w <= 0) return;
  // With a range of 0 to 10 and a rect from x = -50 to 50, a pointer at local x = 25 gives 0.75
  // and so 7.5.
  SetValue(minValue + (maxValue - minValue) * Clamp01((l.x - rt->rectMin().x) / w));
}

void Slider::Dump(DumpWriter& out) const { out.Set("value", value_); }

// ---- InputField ----

void InputField::Describe(Fields<InputField>& f) {
  f.Field("text", &InputField::initialText)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("interactable", &InputField::interactable)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit);
  f.Method("ActivateInputField", &InputField::ActivateInputField)
      .Method("DeactivateInputField", &InputField::DeactivateInputField);
}

void InputField::Awake() { text_ = initialText; }

namespace {
size_t CountChars(const std::string& s) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx; counting the others counts code points.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}
// Removes bytes from the end up to and including a lead byte, so a two-byte letter goes as a
// whole.
void PopChar(std::string& s) {
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}
}  // namespace

void InputField::SetText(const std::string& t) {
  std::string v = t;
  if (characterLimit > 0)
    while (CountChars(v) > static_cast<size_t>(characterLimit)) PopChar(v);
  if (v == text_) return;
  text_ = v;
  onValueChanged.Invoke(engine(), text_);
}

void InputField::ActivateInputField() {
  if (!interactable) return;
  // The other field lets go first: its DeactivateInputField clears the shared focus flag, which
  // would undo ours if it ran later.
  for (InputField* other : engine().FindObjectsOfType<InputField>())
    if (other != this && other->focused_) other->DeactivateInputField();
  focused_ = true;
  engine().input().SetTextFocus(true);
  engine().input().TakeTyped();  // what was typed before the focus is not the field's
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  focused_ = false;
  engine().input().SetTextFocus(false);
  onEndEdit.Invoke(engine(), text_);
}

// Gives up the focus without firing onEndEdit, unlike DeactivateInputField.
void InputField::OnDisable() {
  if (focused_) engine().input().SetTextFocus(false);
  focused_ = false;
}

void InputField::SetTextWithoutNotify(const std::string& t) { text_ = t; }

void InputField::OnPointerDown(Vec2) {
  if (interactable && !focused_) ActivateInputField();
}

void InputField::Type(const std::string& typed) {
  if (!focused_) return;
  // Edits gather in a copy, so a batch of typed characters fires onValueChanged at most once.
  std::string next = text_;
  for (char ch : typed) {
    if (ch == '\b') {
      PopChar(next);
    } else if (ch == '\n' || ch == '\r') {
      // The text is stored before the focus goes, so onEndEdit receives the final text. Characters
      // after the Return are dropped.
      SetText(next);
      DeactivateInputField();
      return;
    } else if (static_cast<unsigned char>(ch) >= 0x20 || (ch & 0x80)) {
      next.push_back(ch);
    }
  }
  SetText(next);
}

void InputField::LateUpdate() {
  // The caret shows for the first 0.55 s of each second, and keeps blinking while game time is
  // paused. It is added to the display, not to text_.
  bool caret = focused_ && std::fmod(engine().time().unscaledTime, 1.0) < 0.55;
  if (textComponent) textComponent->text = text_ + (caret ? "|" : "");
  if (placeholder) placeholder->gameObject().SetActive(text_.empty() && !focused_);
}

void InputField::Dump(DumpWriter& out) const { out.Set("text", text_).Set("focused", focused_); }

}  // namespace bv
