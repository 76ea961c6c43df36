// What the UI draws: images (procedural pictures, filled images) and texts. A graphic needs a
// RectTransform on its object. raycastTarget decides whether it blocks touches and is found by the
// hit test.
#pragma once

#include <memory>
#include <string>

#include "platform/render/renderer.h"
#include "platform/render/text.h"
#include "platform/ui/rect_transform.h"

namespace bv {

// A control that reacts to a pointer pressed on its graphic (or a child's).
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(Vec2 /*screen*/) {}
  virtual void OnPointerDrag(Vec2 /*screen*/) {}
  // inside: the pointer came up over the control.
  virtual void OnPointerUp(Vec2 /*screen*/, bool /*inside*/) {}
};

class Graphic : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Graphic";  // for references to any graphic
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  // Fades the drawn alpha (on top of color.a) to alpha over duration seconds of frames in which the
  // graphic is active (the UI system steps it after LateUpdate).
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
  // One frame of the fade; false once it has ended.
  bool StepFade(const Time& t);
  float fadeAlpha() const { return fade_; }
  void SetFadeAlpha(float a) { fade_ = fadeTarget_ = Clamp01(a); }
  // Multiplies colour while drawing (buttons tint their graphic when pressed or disabled).
  Color tint{1, 1, 1, 1};

  RectTransform* rect() const { return GetComponent<RectTransform>(); }
  Color DrawColor() const;
  virtual void DrawUI(DrawTarget& canvas) = 0;
  // Adds to h everything DrawUI's picture depends on and returns true, so that a target keeping the
  // UI's picture learns whether it still holds without this being drawn. Others return false.
  virtual bool Look(LookHash& /*h*/) const { return false; }

 protected:
  template <class T>
  static void DescribeBase(Fields<T>& f) {
    f.Field("color", &T::color).Field("raycastTarget", &T::raycastTarget);
  }
  // A graphic's kind (any number of its own), its colour, tint and fade, and its laid-out rect.
  void LookBase(LookHash& h, uint64_t kind) const;

 private:
  float fade_ = 1, fadeFrom_ = 1, fadeTarget_ = 1, fadeDuration_ = 0, fadeElapsed_ = 0;
  bool fadeUnscaled_ = false;
};

// A picture drawn from a shape with an optional symbol on top (no image files).
struct UISprite {
  std::string shape = "rect";  // "rect", "roundedRect", "circle", "arrow", "triangle", "none"
  float cornerRadius = 12;     // canvas units, roundedRect
  std::string glyph;           // a text symbol drawn centred on the shape
  Color glyphColor{1, 1, 1, 1};
  float glyphScale = 0.6f;  // of the rect's height
  static void Describe(Fields<UISprite>& f);
  bool operator==(const UISprite&) const = default;
};

class Image : public Graphic {
  BV_BEHAVIOUR(Image)
 public:
  UISprite sprite;
  std::string type = "simple";  // "simple" or "filled"; "imageType" in data ("type" names the behaviour)
  std::string fillMethod = "horizontal";  // "horizontal", "vertical", "radial"
  int fillOrigin = 0;                     // 0: left / bottom / top (radial, clockwise); 1: right / top
  float fillAmount = 1;
  Color outlineColor{0, 0, 0, 0};
  float outlineWidth = 0;  // canvas units
  static void Describe(Fields<Image>& f);
  void DrawUI(DrawTarget& canvas) override;
  bool Look(LookHash& h) const override;
  void Dump(DumpWriter& out) const override;
};

class Text : public Graphic {
  BV_BEHAVIOUR(Text)
 public:
  std::string text;
  float fontSize = 28;  // canvas units
  bool bold = false;
  // "upperLeft", "upperCenter", "upperRight", "middleLeft", "middleCenter", "middleRight",
  // "lowerLeft", "lowerCenter", "lowerRight"
  std::string alignment = "middleCenter";
  bool wrap = true;
  bool shadow = false;
  Color shadowColor{0, 0, 0, 0.45f};
  // A rim around every glyph, so the text reads on any background; canvas units, 0: none.
  float outlineWidth = 0;
  Color outlineColor{0, 0, 0, 0.85f};
  static void Describe(Fields<Text>& f);
  void DrawUI(DrawTarget& canvas) override;
  bool Look(LookHash& h) const override;
  void Dump(DumpWriter& out) const override;
};

struct TextOutline {
  int pixels = 1;
  Color color{0, 0, 0, 0.85f};
};

// Draws a text in a pixel box (top left, size) of a canvas; used by texts and the OnGUI pass.
void DrawTextBox(DrawTarget& canvas, const std::string& text, Vec2 topLeft, Vec2 size, const TextStyle& style,
                 int verticalAlign, Color color, const Color* shadow, const TextOutline* outline = nullptr);

// The mask grown by r pixels on every side (a square neighbourhood): the rim of an outlined text.
AlphaMask DilatedMask(const AlphaMask& mask, int r);

}  // namespace bv
