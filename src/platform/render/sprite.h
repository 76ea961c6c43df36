// Sprites drawn from procedural shapes, so the game ships no image files. Centred on the object's
// origin, sized in local units; a negative scale mirrors them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/renderer.h"

namespace bv {

class SpriteRenderer : public Renderer2D {
  BV_BEHAVIOUR(SpriteRenderer)
 public:
  std::string shape = "rect";  // "rect", "roundedRect", "circle", "polygon"
  Vec2 size{1, 1};
  float cornerRadius = 0.15f;  // roundedRect
  std::vector<Vec2> points;    // polygon, local units
  Color outlineColor{0, 0, 0, 0};
  float outlineWidth = 0;  // local units
  bool flipX = false;
  static void Describe(Fields<SpriteRenderer>& f);
  void Draw(DrawContext& ctx) override;
  bool Look(LookHash& h) const override;

  // The outline of the shape in local units (for hit boxes and tests).
  Contour LocalContour() const;

  enum class Shape : uint8_t { Rect, RoundedRect, Circle, Polygon };
  // The shape named by `shape`; an unknown name is a rect.
  static Shape ParseShape(std::string_view name);

 private:
  // `shape` as last parsed: it may be set by name at any time, so a draw compares it once.
  Shape Kind();
  std::string parsedName_ = "rect";
  Shape parsed_ = Shape::Rect;
};

}  // namespace bv
