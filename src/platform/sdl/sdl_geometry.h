// The GPU path of a window: a draw target that turns a frame into triangles (GeometryBatch) and hands
// them to an SDL_Renderer with SDL_RenderGeometry. Text masks are copied once into an atlas texture
// (which also holds the white texel solid shapes sample), so a frame is one geometry call plus
// three per translucent layer. The bottom of the world that does not change (a static run) is drawn
// once into two target textures larger than the view, and each frame lays them over the gradient
// as two quads; so are the overlays (the UI), drawn again only when what they draw changes. The
// renderer stays the caller's; Submit does not present.
#pragma once

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/draw_target.h"
#include "platform/render/geometry.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace bv {

class SdlGeometryTarget : public DrawTarget, private DiscSource {
 public:
  explicit SdlGeometryTarget(SDL_Renderer* renderer);
  ~SdlGeometryTarget() override;
  SdlGeometryTarget(const SdlGeometryTarget&) = delete;
  SdlGeometryTarget& operator=(const SdlGeometryTarget&) = delete;

  // Starts a frame at the renderer's output size (divided by its render scale); false without an atlas
  // texture.
  bool Begin();
  // Sends the frame to the renderer (again, when called twice: a read-back redraws it).
  void Submit();

  int width() const override { return batch_.width(); }
  int height() const override { return batch_.height(); }
  void Clear(Color c) override { batch_.Clear(c); }
  void VerticalGradient(Color top, Color bottom) override { batch_.VerticalGradient(top, bottom); }
  void Fill(const std::vector<Contour>& contours, Color c) override {
    batch_.Fill(contours.data(), contours.size(), c);
  }
  void Fill(const Contour& contour, Color c) override { batch_.Fill(&contour, 1, c); }
  void FillCircle(Vec2 centre, float radius, int segments, Color c) override {
    batch_.FillCircle(centre, radius, segments, c);
  }
  void FillEllipse(const Affine2& m, float rx, float ry, Color c) override {
    batch_.FillEllipse(m, rx, ry, c);
  }
  void FillRoundedRect(const Affine2& m, Vec2 mn, Vec2 mx, float radius, Color c) override {
    batch_.FillRoundedRect(m, mn, mx, radius, c);
  }
  void FillCapsules(const std::vector<CapsuleShape>& parts, Color c) override {
    batch_.FillCapsules(parts.data(), parts.size(), c);
  }
  void BlendMask(const std::shared_ptr<const AlphaMask>& mask, int x, int y, Color c) override;
  bool KeepsPictures() const override { return true; }
  void StaticRun(Color top, Color bottom, const Affine2& worldToCanvas, uint64_t key,
                 const StaticRunDraw& draw) override;
  void Overlays(const std::function<void(DrawTarget&)>& draw) override;
  // The renderer's target textures lost what they held (SDL_RENDER_TARGETS_RESET): the kept pictures
  // are drawn again in the next frame.
  void TargetsLost();

  static constexpr int kStaticMargin = 192;  // pixels of the world kept beyond each side of the view
  uint64_t staticDraws() const { return staticDraws_; }    // times the static run was drawn again
  uint64_t overlayDraws() const { return overlayDraws_; }  // times the overlays were drawn again

  const GeometryBatch& batch() const { return batch_; }
  int geometryCalls() const { return calls_; }  // of the last Submit
  size_t atlasEntries() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const AlphaMask> mask;
    Vec2 uv0, uv1;
  };
  enum class Placed { Ok, Full, TooBig };
  Placed Place(const std::shared_ptr<const AlphaMask>& mask, const Entry*& out);
  // Place, sending what is queued and starting the atlas again when it is full.
  const Entry* PlaceOrRestart(const std::shared_ptr<const AlphaMask>& mask);
  bool Disc(float radius, Vec2& uv0, Vec2& uv1, int& size) override;
  void ResetAtlas();
  bool EnsureLayer(int w, int h);
  // Sends a batch's segments to the current render target; shade draws every fill black, so that a
  // target cleared to white keeps how much of what lies under the fills shows through.
  void SubmitBatch(const GeometryBatch& batch, bool shade);
  // A colour texture (added) and a shade texture (multiplied) of this size, made again when not;
  // false without an atlas, for an empty size or one larger than the renderer's textures.
  bool EnsurePair(SDL_Texture*& colour, SDL_Texture*& shade, int& w, int& h, int needW, int needH);
  // Draws through this target into a batch of its own of this size, then into the pair; false when
  // the atlas cannot hold all it needs (the pair then holds nothing worth laying).
  bool DrawIntoPair(SDL_Texture* colour, SDL_Texture* shade, int w, int h,
                    const std::function<void(DrawTarget&)>& draw);
  // Sends what is queued and starts the atlas again.
  void RestartAtlas();
  SDL_Renderer* renderer_;
  SDL_Texture* atlas_ = nullptr;
  SDL_Texture* layer_ = nullptr;
  int atlasW_ = 0, atlasH_ = 0, layerW_ = 0, layerH_ = 0;
  int maxTextureW_ = 16384, maxTextureH_ = 16384;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  int calls_ = 0;
  float scaleX_ = 1, scaleY_ = 1;
  GeometryBatch batch_;
  // The static run: its colour over black and what shows through it, drawn with the world at
  // keptTx_, keptTy_ (the world-to-canvas translation then) moved by the margin; where this frame
  // lays them (how far the world moved since, whole pixels when aligned), and the gradient quad.
  SDL_Texture* staticColour_ = nullptr;
  SDL_Texture* staticShade_ = nullptr;
  int staticW_ = 0, staticH_ = 0;  // in output pixels
  float staticScaleX_ = 0, staticScaleY_ = 0;
  float keptTx_ = 0, keptTy_ = 0, lastTx_ = 0, lastTy_ = 0;
  float layX_ = 0, layY_ = 0;
  bool layAligned_ = true;
  bool staticValid_ = false, staticQueued_ = false, inStatic_ = false, pairMissed_ = false;
  uint64_t staticKey_ = 0, staticDraws_ = 0;
  GeometryBatch background_, staticBatch_;
  // The overlays: their picture, what they drew (a hash, holding the masks so no later one takes an
  // address), and whether this frame lays it on top.
  SDL_Texture* overlayColour_ = nullptr;
  SDL_Texture* overlayShade_ = nullptr;
  int overlayW_ = 0, overlayH_ = 0;
  bool overlayValid_ = false, overlayQueued_ = false;
  uint64_t overlayKey_ = 0, overlayDraws_ = 0, lastOverlayHash_ = 0;
  std::vector<std::shared_ptr<const AlphaMask>> overlayMasks_;
  std::vector<GeometryVertex> shadeVertices_;
  std::unordered_map<const AlphaMask*, Entry> entries_;
  // Discs by radius in 1/8 pixels, with where they lie in the atlas while it holds them.
  struct DiscSlot {
    std::shared_ptr<const AlphaMask> mask;
    Vec2 uv0, uv1;
    uint64_t atlasRun = 0;
  };
  static constexpr int kDiscSlots = static_cast<int>(GeometryBatch::kMaxDiscRadius * 8) + 2;
  std::array<DiscSlot, kDiscSlots> discs_;
  uint64_t atlasRun_ = 1;  // counts the atlas's starts
  std::vector<uint32_t> upload_;
};

}  // namespace bv
