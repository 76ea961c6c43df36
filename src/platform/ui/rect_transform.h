// UI layout: a canvas on a root object and rect transforms below it.
//
// A rect sits in its parent's rect by anchors (fractions of the parent's size), a pivot, an
// anchored position and a size delta, all in canvas units; the object's Transform adds local
// rotation and scale about the pivot (a negative x scale mirrors). A screen canvas covers the
// screen, scaled so the designed 1136 x 640 layout fits any screen; a world canvas hangs in the
// world on its object (overhead labels) and follows the object's position, rotation and scale.
#pragma once

#include <string>

#include "platform/core/engine.h"
#include "platform/render/canvas.h"

namespace bv {

class UICanvas : public Behaviour {
  BV_BEHAVIOUR(UICanvas)
 public:
  std::string renderMode = "screen";  // "screen" or "world"
  Vec2 referenceResolution{1136, 640};
  float matchWidthOrHeight = 0.5f;  // 0: scale by width, 1: by height
  int sortingOrder = 0;             // higher canvases draw on top and are hit first
  static void Describe(Fields<UICanvas>& f);

  bool worldSpace() const { return renderMode == "world"; }
  // Canvas units to screen pixels of a screen canvas at the current screen size.
  float ScaleFactor() const;
};

class RectTransform : public Behaviour {
  BV_BEHAVIOUR(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  static void Describe(Fields<RectTransform>& f);

  // ---- results of the last layout (UISystem::Layout) ----
  Vec2 rectSize() const { return size_; }
  // The rect in its own frame: origin at the pivot, y up, canvas units.
  Vec2 rectMin() const { return {-pivot.x * size_.x, -pivot.y * size_.y}; }
  Vec2 rectMax() const { return {(1 - pivot.x) * size_.x, (1 - pivot.y) * size_.y}; }
  // Own frame to canvas pixels (origin top left, y down).
  const Affine2& toPixels() const { return toPixels_; }
  UICanvas* canvas() const { return canvas_; }
  // Whether a screen point (pixels, origin bottom left) is inside the rect.
  bool Contains(Vec2 screen) const;
  // The rect's centre in screen pixels (origin bottom left).
  Vec2 ScreenCenter() const;
  // Moves the pivot to a screen point (pixels, origin bottom left), for screen canvases.
  void SetScreenPosition(Vec2 screen);

  // Used by the layout pass.
  void SetLayout(const Affine2& toPixels, Vec2 size, UICanvas* canvas, const Affine2& parentToPixels) {
    toPixels_ = toPixels;
    size_ = size;
    canvas_ = canvas;
    parentToPixels_ = parentToPixels;
  }
  const Affine2& parentToPixels() const { return parentToPixels_; }

 private:
  Affine2 toPixels_;
  Affine2 parentToPixels_;
  Vec2 size_{};
  UICanvas* canvas_ = nullptr;
};

}  // namespace bv
