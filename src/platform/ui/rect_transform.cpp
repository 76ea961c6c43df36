/*
 * Maps between screen points, canvas units and a rect's own frame, using the matrices that the
 * last layout stored through SetLayout. Until a layout has run, hit tests and moves have no
 * meaningful matrix to work from.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/render/screen.h"

namespace bv {

void UICanvas::Describe(Fields<UICanvas>& f) {
  f.Field("renderMode", &UICanvas::renderMode)
      .Field("referenceResolution", &UICanvas::referenceResolution)
      .Field("matchWidthOrHeight", &UICanvas::matchWidthOrHeight)
      .Field("sortingOrder", &UICanvas::sortingOrder);
}

// Blends the two ratios as logarithms, so doubling one side and halving the other cancel out. A
// 2272 x 640 screen against 1136 x 640 gives logs 1 and 0; at match 0.5 the scale is 2^0.5, about
// 1.41.
float UICanvas::ScaleFactor() const {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  float lw = std::log2(w / std::max(1.0f, referenceResolution.x));
  float lh = std::log2(h / std::max(1.0f, referenceResolution.y));
  return std::exp2(Lerp(lw, lh, Clamp01(matchWidthOrHeight)));
}

void RectTransform::Describe(Fields<RectTransform>& f) {
  f.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}

bool RectTransform::Contains(Vec2 screen) const {
  // A rect scaled to nothing has no inverse matrix, so it contains no point.
  if (std::fabs(toPixels_.Determinant()) < 1e-9f) return false;
  Vec2 px{screen.x, static_cast<float>(Screen::height()) - screen.y};
  Vec2 l = toPixels_.Inverse().Apply(px);
  Vec2 mn = rectMin(), mx = rectMax();
  return l.x >= mn.x && l.x <= mx.x && l.y >= mn.y && l.y <= mx.y;
}

Vec2 RectTransform::ScreenCenter() const {
  Vec2 c = toPixels_.Apply((rectMin() + rectMax()) * 0.5f);
  return {c.x, static_cast<float>(Screen::height()) - c.y};
}

void RectTransform::SetScreenPosition(Vec2 screen) {
  if (std::fabs(parentToPixels_.Determinant()) < 1e-9f) return;
  Vec2 px{screen.x, static_cast<float>(Screen::height()) - screen.y};
  Vec2 inParent = parentToPixels_.Inverse().Apply(px);
  // Where the pivot sits with a zero anchored position, in the parent's frame.
  Vec2 current = toPixels_.Apply({0, 0});
  Vec2 currentInParent = parentToPixels_.Inverse().Apply(current);
  // The pivot's present place already includes anchoredPosition, so only the remaining distance is
  // added.
  anchoredPosition += inParent - currentInParent;
  Affine2 delta = Affine2::Translate(inParent - currentInParent);
  // Shifts the stored matrix in the parent's frame too, so hit tests agree before the next layout.
  toPixels_ = parentToPixels_ * delta * parentToPixels_.Inverse() * toPixels_;
}

}  // namespace bv
