/*
 * Each LateUpdate rewinds the pool cursor and places one arrow for every tagged player that is off
 * screen, except the local one. PlaceIndicatorFor does the geometry in screen pixels, and
 * NextEntry hands out pooled arrows, growing the pool when it runs out. CleanPool destroys entries
 * past the cursor, so it may run only after the frame's arrows are placed.
 */
#include "frontend/indicator_panel.h"

#include <cmath>

#include "platform/core/dump.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/graphics.h"
#include "player/player_controller.h"

namespace bv {

void ElementIndicator::Dump(DumpWriter& out) const {
  out.Set("screenPosition", screenPosition);
  out.Set("angle", angle);
}

std::optional<IndicatorPlacement> PlaceIndicatorFor(Vec3 p, float w, float h) {
  // The comparisons are strict, so a target exactly on the border still gets an arrow.
  if (p.x > 0 && p.x < w && p.y > 0 && p.y < h) return std::nullopt;
  Vec2 c{w / 2, h / 2};
  Vec2 d{p.x - c.x, p.y - c.y};
  float angle = std::atan2(d.y, d.x);
  Vec2 b{c.x * 0.9f, c.y * 0.9f};
  Vec2 at;
  // A target straight above or below has no finite slope, so it is handled before the division.
  if (d.x == 0) {
    at = {0, d.y > 0 ? b.y : -b.y};
  } else {
    float m = d.y / d.x;
    // A ray steeper than the screen's diagonal meets the top or bottom side, otherwise the left or
    // right. On a 1000 x 500 screen a target at (1500, 500) has slope 0.25 against 0.5, so the
    // offset is (450, 112.5) and the arrow lands at (950, 362.5).
    if (std::fabs(m) > h / w)
      at = d.y > 0 ? Vec2{b.y / m, b.y} : Vec2{-b.y / m, -b.y};
    else
      at = d.x > 0 ? Vec2{b.x, b.x * m} : Vec2{-b.x, -b.x * m};
  }
  // atan2 measures from the right while the arrow image points up, hence the quarter turn: a
  // target straight to the right gives -90 degrees.
  return IndicatorPlacement{{at.x + c.x, at.y + c.y}, (angle - kPi / 2) * 57.29578f};
}

void IndicatorPanel::Describe(Fields<IndicatorPanel>& f) {
  f.Field("indicatorPrefab", &IndicatorPanel::indicatorPrefab)
      .Method("resetPool", &IndicatorPanel::resetPool);
}

void IndicatorPanel::LateUpdate() {
  indicatorCursor = 0;
  // Entries destroyed from outside are dropped rather than reused.
  std::erase_if(indicatorPool, [](const Ref<ElementIndicator>& e) { return !e; });
  Camera* cam = Camera::main();
  GameObject* local = PlayerController::LocalPlayerInstance();
  if (cam)
    for (GameObject* go : engine().FindGameObjectsWithTag("Player"))
      if (go != local) PlaceIndicator(cam->WorldToScreenPoint(go->transform().position()), {1, 0, 0, 1});
  double now = engine().time().time;
  if (nextCleanTime < now) {
    nextCleanTime = static_cast<float>(now + 1);
    CleanPool();
  }
}

void IndicatorPanel::PlaceIndicator(Vec3 screenPoint, Color color) {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  auto place = PlaceIndicatorFor(screenPoint, w, h);
  if (!place) return;
  ElementIndicator* entry = NextEntry();
  if (!entry) return;
  entry->screenPosition = place->position;
  entry->angle = place->degrees;
  // The arrow hangs from the panel's bottom-left corner, in canvas units.
  if (auto* rt = entry->GetComponent<RectTransform>()) {
    UICanvas* canvas = gameObject().GetComponentInParent<UICanvas>();
    float scale = canvas ? canvas->ScaleFactor() : 1;
    // Guards the divisions below against a zero scale.
    if (scale <= 0) scale = 1;
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {place->position.x / scale, place->position.y / scale};
  }
  entry->transform().SetLocalRotation(place->degrees);
  if (auto* image = entry->GetComponent<Image>()) image->color = color;
}

ElementIndicator* IndicatorPanel::NextEntry() {
  if (indicatorCursor < static_cast<int>(indicatorPool.size()))
    return indicatorPool[static_cast<size_t>(indicatorCursor++)].get();
  GameObject* go = engine().Instantiate(indicatorPrefab, {}, 0, &transform());
  ElementIndicator* entry = go ? go->GetComponent<ElementIndicator>() : nullptr;
  // A copy without an ElementIndicator is destroyed at once, and the caller skips this target.
  if (!entry) {
    if (go) engine().Destroy(go);
    return nullptr;
  }
  indicatorPool.emplace_back(entry);
  ++indicatorCursor;
  return entry;
}

void IndicatorPanel::CleanPool() {
  // Entries in use sit at the front, so trimming from the back leaves this frame's arrows alone.
  while (static_cast<int>(indicatorPool.size()) > indicatorCursor) {
    if (ElementIndicator* e = indicatorPool.back().get()) engine().Destroy(&e->gameObject());
    indicatorPool.pop_back();
  }
}

}  // namespace bv
