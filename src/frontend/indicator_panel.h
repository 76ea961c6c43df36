// Arrows at the screen's edge that point at other fighters off screen. The panel is a screen-space
// UI panel covering the screen; its arrows are pooled copies of indicatorPrefab (an
// ElementIndicator with an up-pointing arrow image) reused from frame to frame, and trimmed to
// the frame's need at most once a second.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

class Image;

class ElementIndicator : public Behaviour {
  BV_BEHAVIOUR(ElementIndicator)
 public:
  static void Describe(Fields<ElementIndicator>&) {}
  // Where the panel put it last, screen pixels from the bottom left, and its turn in degrees.
  Vec2 screenPosition{};
  float angle = 0;
  void Dump(DumpWriter& out) const override;
};

// Where an arrow goes for a target at screen point p on a w x h screen: on the rectangle at 90 %
// of the half-size, along the ray from the centre; nothing when the target is on screen.
struct IndicatorPlacement {
  Vec2 position;  // screen pixels, origin bottom left
  float degrees;  // rotation of the up-pointing arrow
};
std::optional<IndicatorPlacement> PlaceIndicatorFor(Vec3 p, float screenWidth, float screenHeight);

class IndicatorPanel : public Behaviour {
  BV_BEHAVIOUR(IndicatorPanel)
 public:
  TemplateRef indicatorPrefab;
  std::vector<Ref<ElementIndicator>> indicatorPool;
  int indicatorCursor = 0;
  float nextCleanTime = 0;

  static void Describe(Fields<IndicatorPanel>& f);

  void LateUpdate() override;  // paint
  void resetPool() { indicatorCursor = 0; }

 private:
  void PlaceIndicator(Vec3 screenPoint, Color color);
  ElementIndicator* NextEntry();
  void CleanPool();
};

}  // namespace bv
