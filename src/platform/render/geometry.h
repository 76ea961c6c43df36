// A frame's drawing as triangles for a GPU: every fill becomes an inner polygon in the fill colour
// and a one-pixel feather ring fading to transparent across the outline (about the same coverage as
// the software canvas gives an edge), the background gradient a quad with colours at its corners,
// and a text mask a quad into a texture atlas. Solid shapes sample one white texel of that atlas,
// so a whole frame is a single textured triangle list except where a translucent fill of several
// overlapping contours must be unioned first (a layer: drawn opaque, then laid over by its alpha).
// Small circles (particles, projectiles), the bulk of a busy frame, are quads of a disc texture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/canvas.h"
#include "platform/render/draw_target.h"

namespace bv {

// Laid out as SDL_Vertex: position, colour bytes R G B A, texture coordinate (0..1).
struct GeometryVertex {
  Vec2 position;
  uint8_t r, g, b, a;
  Vec2 uv;
};

struct GeometryRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// A run of indices drawn one way.
struct GeometrySegment {
  enum class Kind { Atlas, Layer };
  Kind kind = Kind::Atlas;
  int firstIndex = 0, indexCount = 0;
  // Layer: where it lies in the target, its colour and the alpha it is laid over with.
  GeometryRect bounds;
  uint8_t r = 0, g = 0, b = 0;
  float alpha = 1;
};

// Where small circles come from: an antialiased disc of a radius in a texture, size x size texels
// with the centre at size / 2 (the software canvas draws it, so it matches the reference).
class DiscSource {
 public:
  virtual ~DiscSource() = default;
  virtual bool Disc(float radius, Vec2& uv0, Vec2& uv1, int& size) = 0;
};

class GeometryBatch {
 public:
  // With a source, a fill that is one small circle becomes one textured quad.
  void SetDiscSource(DiscSource* discs) { discs_ = discs; }
  static constexpr float kMaxDiscRadius = 32;
  // Starts a frame of a target of this size; solid shapes sample the texel at whiteUv.
  void Begin(int width, int height, Vec2 whiteUv);
  int width() const { return width_; }
  int height() const { return height_; }

  void Clear(Color c);
  void VerticalGradient(Color top, Color bottom);
  void Fill(const Contour* contours, size_t count, Color c);
  // Fill of Canvas::Circle(centre, radius, segments): a disc quad where Fill would make one of it.
  void FillCircle(Vec2 centre, float radius, int segments, Color c);
  // Fill of the union of the parts' outlines: when opaque, each part a rectangle with a disc quad at
  // each end (or one disc), which unions by overdraw in far fewer triangles than the outlines.
  void FillCapsules(const CapsuleShape* parts, size_t count, Color c);
  // Fill of Canvas::Ellipse(m, rx, ry): the disc quad mapped by m where it fits the disc source.
  void FillEllipse(const Affine2& m, float rx, float ry, Color c);
  // Fill of Canvas::RoundedRect(m, mn, mx, radius): when opaque, the octagon through the corners'
  // ends and a mapped disc quad at each corner.
  void FillRoundedRect(const Affine2& m, Vec2 mn, Vec2 mx, float radius, Color c);
  // An axis-aligned textured quad (a text mask), tinted by c.
  void Quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color c);

  const std::vector<GeometryVertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  const std::vector<GeometrySegment>& segments() const { return segments_; }
  size_t layers() const;

 private:
  GeometrySegment& Segment(GeometrySegment::Kind kind);
  // A textured quad of these corners (clockwise from the one at uv0) in colour c.
  void LayQuad(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Vec2 uv0, Vec2 uv1, Color c);
  void Contour1(const Vec2* pts, size_t n, uint32_t rgb, float alpha);
  void Triangulate(const Vec2* pts, size_t n, int base, float orientation, bool convex);
  bool DrawAsDisc(const Contour& c, Color color);
  // The disc quad of a regular polygon of n points; false when the disc source has none.
  bool DiscQuad(Vec2 center, float polygonRadius, size_t n, Color c);
  // The disc for an n-point polygon of the unit circle mapped by e (false when there is none), and its
  // quad laid through e.
  struct MappedDiscRef {
    Vec2 uv0, uv1;
    float reach = 0, half = 0;  // the longer semi-axis in pixels; the quad's half side in circle units
  };
  bool MappedDisc(const Affine2& e, size_t n, MappedDiscRef& out);
  void LayMappedDisc(const Affine2& e, const MappedDiscRef& d, Color c);
  DiscSource* discs_ = nullptr;
  int width_ = 0, height_ = 0;
  Vec2 white_;
  std::vector<GeometryVertex> vertices_;
  std::vector<int> indices_;
  std::vector<GeometrySegment> segments_;
  // Scratch of one contour.
  std::vector<Vec2> pts_, normals_;
  Contour rect_;
  std::vector<std::pair<Vec2, float>> ends_;  // of one FillCapsules: disc quads laid
  std::vector<int> ring_;
  std::vector<char> reflex_;
};

}  // namespace bv
