// The GPU path of a window: a draw target that turns a frame into triangles (GeometryBatch) and hands
// them to an SDL_Renderer with SDL_RenderGeometry. Text masks are copied once into an atlas texture
// (which also holds the white texel solid shapes sample), so a frame is one geometry call plus
// three per translucent layer. The renderer stays the caller's; Submit does not present.
#pragma once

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
  void BlendMask(const std::shared_ptr<const AlphaMask>& mask, int x, int y, Color c) override;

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
  bool EnsureLayer();
  SDL_Renderer* renderer_;
  SDL_Texture* atlas_ = nullptr;
  SDL_Texture* layer_ = nullptr;
  int atlasW_ = 0, atlasH_ = 0, layerW_ = 0, layerH_ = 0;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  int calls_ = 0;
  float scaleX_ = 1, scaleY_ = 1;
  GeometryBatch batch_;
  std::unordered_map<const AlphaMask*, Entry> entries_;
  std::unordered_map<int, std::shared_ptr<const AlphaMask>> discs_;  // by radius in 1/8 pixels
  std::vector<uint32_t> upload_;
};

}  // namespace bv
