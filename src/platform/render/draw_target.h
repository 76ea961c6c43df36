// What a frame is drawn into: the game's renderers, the UI and the overlays draw filled outlines,
// a background gradient and text masks through this, whatever turns them into pixels. The software
// canvas is the reference (headless runs, screenshots); a window may draw the same calls as
// triangles on its GPU. Coordinates are pixels, origin top left, y down.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/render/canvas.h"

namespace bv {

// The preference that picks how a window draws: "gpu", "software" or "auto" (also when unset).
constexpr const char* kRendererKey = "renderer";

class DrawTarget;
struct LookHash;

// A round-ended stroke of this radius from a to b, outlined as Canvas::Capsule(a, b, radius); or, as a
// circle, Canvas::Circle(a, radius).
struct CapsuleShape {
  Vec2 a, b;
  float radius = 0;
  bool circle = false;
  Contour Outline() const { return circle ? Canvas::Circle(a, radius) : Canvas::Capsule(a, b, radius); }
};

// The parts' outlines, to be filled as one union.
inline std::vector<Contour> Outlines(const CapsuleShape* parts, size_t count) {
  std::vector<Contour> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(parts[i].Outline());
  return out;
}

// Draws a run of world renderers into a target through a world-to-target map.
using StaticRunDraw = std::function<void(DrawTarget& target, const Affine2& worldToTarget)>;

class DrawTarget {
 public:
  virtual ~DrawTarget() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;

  virtual void Clear(Color c) = 0;
  // Top colour to bottom colour over the whole target.
  virtual void VerticalGradient(Color top, Color bottom) = 0;
  // Fills the union of the contours (nonzero winding), antialiased.
  virtual void Fill(const std::vector<Contour>& contours, Color c) = 0;
  virtual void Fill(const Contour& contour, Color c) = 0;
  // Fill(Canvas::Circle(centre, radius, segments), c), which a target may draw without the outline
  // (particles and shots are most of a busy frame's fills).
  virtual void FillCircle(Vec2 centre, float radius, int segments, Color c) {
    Fill(Canvas::Circle(centre, radius, segments), c);
  }
  // Fill(Canvas::Ellipse(m, rx, ry), c) and Fill(Canvas::RoundedRect(m, mn, mx, radius), c), which a
  // target may draw without the outline (turning coins, pickups, the pieces of a burst fighter).
  virtual void FillEllipse(const Affine2& m, float rx, float ry, Color c) {
    Fill(Canvas::Ellipse(m, rx, ry), c);
  }
  virtual void FillRoundedRect(const Affine2& m, Vec2 mn, Vec2 mx, float radius, Color c) {
    Fill(Canvas::RoundedRect(m, mn, mx, radius), c);
  }
  // Fill of the union of the parts' outlines, which a target may draw without building them (the
  // fighters' limbs).
  virtual void FillCapsules(const std::vector<CapsuleShape>& parts, Color c) {
    Fill(Outlines(parts.data(), parts.size()), c);
  }
  // A coverage mask (rendered text) at a whole-pixel position, tinted by c. Masks are shared so that a
  // backend may keep its own copy of one (a texture) for as long as the mask lives.
  virtual void BlendMask(const std::shared_ptr<const AlphaMask>& mask, int x, int y, Color c) = 0;

  // Whether the target keeps pictures between frames (StaticRun, Overlays). One that does not is
  // handed every renderer and overlay as they come, and nothing is hashed for it.
  virtual bool KeepsPictures() const { return false; }
  // The gradient, then the bottom run of the world's renderers, whose picture in the world is the same
  // while key is (the camera may move by any fraction of a pixel). A target may keep that picture and
  // draw the run again only when the key changes or the camera uncovers more of the world.
  virtual void StaticRun(Color top, Color bottom, const Affine2& worldToCanvas, uint64_t /*key*/,
                         const StaticRunDraw& draw) {
    VerticalGradient(top, bottom);
    draw(*this, worldToCanvas);
  }
  // The overlays (the UI), drawn last. A target may keep their picture while they draw the same.
  virtual void Overlays(const std::function<void(DrawTarget&)>& draw) { draw(*this); }
  // A target that only learns whether a kept picture still holds: what can describe its own look
  // (see Renderer2D::Look) adds that here in place of drawing. Null for a target that draws.
  virtual LookHash* Looks() { return nullptr; }
};

// The software canvas as a draw target.
class CanvasTarget : public DrawTarget {
 public:
  explicit CanvasTarget(Canvas& canvas) : canvas_(canvas) {}
  int width() const override { return canvas_.width(); }
  int height() const override { return canvas_.height(); }
  void Clear(Color c) override { canvas_.Clear(c); }
  void VerticalGradient(Color top, Color bottom) override { canvas_.VerticalGradient(top, bottom); }
  void Fill(const std::vector<Contour>& contours, Color c) override { canvas_.Fill(contours, c); }
  void Fill(const Contour& contour, Color c) override { canvas_.Fill(contour, c); }
  void FillCircle(Vec2 centre, float radius, int segments, Color c) override {
    canvas_.FillCircle(centre, radius, segments, c);
  }
  void BlendMask(const std::shared_ptr<const AlphaMask>& mask, int x, int y, Color c) override {
    if (mask) canvas_.BlendMask(*mask, x, y, c);
  }
  Canvas& canvas() { return canvas_; }

 private:
  Canvas& canvas_;
};

}  // namespace bv
