#include "platform/sdl/sdl_geometry.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/core/log.h"
#include "platform/render/renderer.h"

namespace bv {

static_assert(sizeof(GeometryVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(GeometryVertex, position) == offsetof(SDL_Vertex, position));
static_assert(offsetof(GeometryVertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(GeometryVertex, uv) == offsetof(SDL_Vertex, tex_coord));

namespace {
// The white block solid shapes sample sits in the atlas's top left corner.
constexpr int kWhite = 4;
}  // namespace

SdlGeometryTarget::SdlGeometryTarget(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info{};
  int side = 2048;
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0) {
    side = std::min({side, info.max_texture_width, info.max_texture_height});
    maxTextureW_ = info.max_texture_width;
    maxTextureH_ = info.max_texture_height;
  }
  atlas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, side, side);
  if (!atlas_) {
    LogWarning(std::string("render: no atlas texture: ") + SDL_GetError());
    return;
  }
  atlasW_ = atlasH_ = side;
  SDL_SetTextureBlendMode(atlas_, SDL_BLENDMODE_BLEND);
  // Text lies on whole pixels at its own size, so filtering changes only the discs (smoother edges).
  SDL_SetTextureScaleMode(atlas_, SDL_ScaleModeLinear);
  ResetAtlas();
}

SdlGeometryTarget::~SdlGeometryTarget() {
  if (overlayColour_) SDL_DestroyTexture(overlayColour_);
  if (overlayShade_) SDL_DestroyTexture(overlayShade_);
  if (staticColour_) SDL_DestroyTexture(staticColour_);
  if (staticShade_) SDL_DestroyTexture(staticShade_);
  if (layer_) SDL_DestroyTexture(layer_);
  if (atlas_) SDL_DestroyTexture(atlas_);
}

void SdlGeometryTarget::ResetAtlas() {
  entries_.clear();
  ++atlasRun_;
  std::vector<uint32_t> white(kWhite * kWhite, 0xffffffffu);
  SDL_Rect r{0, 0, kWhite, kWhite};
  SDL_UpdateTexture(atlas_, &r, white.data(), kWhite * 4);
  shelfX_ = kWhite + 1;
  shelfY_ = 0;
  shelfH_ = kWhite;
}

bool SdlGeometryTarget::Begin() {
  if (!atlas_) return false;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  // A render scale draws the frame over more pixels (a high-density display).
  SDL_RenderGetScale(renderer_, &scaleX_, &scaleY_);
  if (scaleX_ <= 0 || scaleY_ <= 0) scaleX_ = scaleY_ = 1;
  staticQueued_ = false;
  overlayQueued_ = false;
  batch_.SetDiscSource(this);
  batch_.Begin(static_cast<int>(w / scaleX_ + 0.5f), static_cast<int>(h / scaleY_ + 0.5f),
               {1.5f / atlasW_, 1.5f / atlasH_});
  return true;
}

SdlGeometryTarget::Placed SdlGeometryTarget::Place(const std::shared_ptr<const AlphaMask>& mask,
                                                   const Entry*& out) {
  auto it = entries_.find(mask.get());
  // The same object, not a later one at the same address.
  if (it != entries_.end() && !it->second.mask.owner_before(mask) && !mask.owner_before(it->second.mask)) {
    out = &it->second;
    return Placed::Ok;
  }
  int w = mask->width, h = mask->height;
  if (w <= 0 || h <= 0 || mask->alpha.size() < static_cast<size_t>(w) * h) return Placed::TooBig;
  if (w + 1 > atlasW_ || h + 1 > atlasH_) return Placed::TooBig;
  if (shelfX_ + w > atlasW_) {
    shelfY_ += shelfH_ + 1;
    shelfX_ = 0;
    shelfH_ = 0;
  }
  if (shelfY_ + h > atlasH_) return Placed::Full;
  upload_.resize(static_cast<size_t>(w) * h);
  // Bytes 255 255 255 a: white, so the vertex colour tints it.
  for (size_t i = 0; i < upload_.size(); ++i)
    upload_[i] = 0x00ffffffu | static_cast<uint32_t>(mask->alpha[i]) << 24;
  SDL_Rect r{shelfX_, shelfY_, w, h};
  SDL_UpdateTexture(atlas_, &r, upload_.data(), w * 4);
  Entry& e = entries_[mask.get()];
  e.mask = mask;
  e.uv0 = {static_cast<float>(shelfX_) / atlasW_, static_cast<float>(shelfY_) / atlasH_};
  e.uv1 = {static_cast<float>(shelfX_ + w) / atlasW_, static_cast<float>(shelfY_ + h) / atlasH_};
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  out = &e;
  return Placed::Ok;
}

const SdlGeometryTarget::Entry* SdlGeometryTarget::PlaceOrRestart(
    const std::shared_ptr<const AlphaMask>& mask) {
  const Entry* e = nullptr;
  Placed p = Place(mask, e);
  if (p == Placed::Full) {
    // A kept picture's batch goes to its textures only once it is whole (DrawIntoPair tries again).
    if (inStatic_) {
      pairMissed_ = true;
      return nullptr;
    }
    RestartAtlas();
    p = Place(mask, e);
  }
  return p == Placed::Ok ? e : nullptr;
}

void SdlGeometryTarget::RestartAtlas() {
  // What is queued samples the old atlas: send it before the atlas starts again.
  Submit();
  staticQueued_ = false;
  batch_.Begin(batch_.width(), batch_.height(), {1.5f / atlasW_, 1.5f / atlasH_});
  ResetAtlas();
}

bool SdlGeometryTarget::Disc(float radius, Vec2& uv0, Vec2& uv1, int& size) {
  int key = static_cast<int>(radius * 8 + 0.5f);
  if (!(key >= 0 && key < kDiscSlots)) return false;
  DiscSlot& slot = discs_[static_cast<size_t>(key)];
  if (!slot.mask) {
    float r = key / 8.0f;
    int s = 2 * static_cast<int>(std::ceil(r)) + 4;
    Canvas c(s, s);
    c.Clear({0, 0, 0, 1});
    c.Fill(Canvas::Circle({s * 0.5f, s * 0.5f}, r), {1, 1, 1, 1});
    auto m = std::make_shared<AlphaMask>();
    m->width = m->height = s;
    m->alpha.resize(static_cast<size_t>(s) * s);
    for (size_t i = 0; i < m->alpha.size(); ++i) m->alpha[i] = static_cast<uint8_t>(c.pixels()[i] & 255);
    slot.mask = std::move(m);
  }
  if (slot.atlasRun != atlasRun_) {
    const Entry* e = PlaceOrRestart(slot.mask);
    if (!e) return false;
    slot.uv0 = e->uv0;
    slot.uv1 = e->uv1;
    slot.atlasRun = atlasRun_;
  }
  uv0 = slot.uv0;
  uv1 = slot.uv1;
  size = slot.mask->width;
  return true;
}

void SdlGeometryTarget::BlendMask(const std::shared_ptr<const AlphaMask>& mask, int x, int y, Color c) {
  if (!mask || !atlas_ || c.a <= 0) return;
  if (x >= width() || y >= height() || x + mask->width <= 0 || y + mask->height <= 0) return;
  const Entry* e = PlaceOrRestart(mask);
  if (!e) return;
  Vec2 at{static_cast<float>(x), static_cast<float>(y)};
  batch_.Quad(at, at + Vec2{static_cast<float>(mask->width), static_cast<float>(mask->height)}, e->uv0,
              e->uv1, c);
}

bool SdlGeometryTarget::EnsureLayer(int need_w, int need_h) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  w = std::max(w, need_w);
  h = std::max(h, need_h);
  if (layer_ && layerW_ >= w && layerH_ >= h) return true;
  if (layer_) SDL_DestroyTexture(layer_);
  layer_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  layerW_ = w;
  layerH_ = h;
  if (!layer_) {
    LogWarning(std::string("render: no layer texture: ") + SDL_GetError());
    return false;
  }
  SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_BLEND);
  return true;
}

void SdlGeometryTarget::Submit() {
  calls_ = 0;
  if (!atlas_) return;
  if (staticQueued_) {
    const GeometryBatch& bg = background_;
    SDL_RenderGeometry(renderer_, atlas_, reinterpret_cast<const SDL_Vertex*>(bg.vertices().data()),
                       static_cast<int>(bg.vertices().size()), bg.indices().data(),
                       static_cast<int>(bg.indices().size()));
    // The gradient times what shows through the run, plus the run's own colour.
    int w = bg.width(), h = bg.height();
    if (layAligned_) {
      SDL_Rect src{static_cast<int>(std::lround((kStaticMargin - layX_) * scaleX_)),
                   static_cast<int>(std::lround((kStaticMargin - layY_) * scaleY_)),
                   static_cast<int>(std::lround(w * scaleX_)), static_cast<int>(std::lround(h * scaleY_))};
      SDL_Rect dst{0, 0, w, h};
      for (SDL_Texture* t : {staticShade_, staticColour_}) SDL_RenderCopy(renderer_, t, &src, &dst);
    } else {
      // Between pixels, as the camera moves: filtered, so the world glides rather than steps.
      SDL_FRect dst{layX_ - kStaticMargin, layY_ - kStaticMargin, static_cast<float>(w + 2 * kStaticMargin),
                    static_cast<float>(h + 2 * kStaticMargin)};
      for (SDL_Texture* t : {staticShade_, staticColour_}) SDL_RenderCopyF(renderer_, t, nullptr, &dst);
    }
    calls_ += 3;
  }
  SubmitBatch(batch_, false);
  if (overlayQueued_) {
    SDL_Rect dst{0, 0, batch_.width(), batch_.height()};
    SDL_RenderCopy(renderer_, overlayShade_, nullptr, &dst);
    SDL_RenderCopy(renderer_, overlayColour_, nullptr, &dst);
    calls_ += 2;
  }
}

void SdlGeometryTarget::SubmitBatch(const GeometryBatch& batch, bool shade) {
  const auto* v = reinterpret_cast<const SDL_Vertex*>(batch.vertices().data());
  int nv = static_cast<int>(batch.vertices().size());
  if (shade) {
    shadeVertices_ = batch.vertices();
    for (GeometryVertex& g : shadeVertices_) g.r = g.g = g.b = 0;
    v = reinterpret_cast<const SDL_Vertex*>(shadeVertices_.data());
  }
  const int* idx = batch.indices().data();
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  for (const GeometrySegment& s : batch.segments()) {
    if (s.indexCount <= 0) continue;
    if (s.kind == GeometrySegment::Kind::Atlas) {
      SDL_RenderGeometry(renderer_, atlas_, v, nv, idx + s.firstIndex, s.indexCount);
      ++calls_;
      continue;
    }
    // A translucent union: drawn opaque into the layer over its own colour at alpha 0, so the layer
    // holds that colour everywhere and the union's coverage in alpha, then laid over by the fill's alpha.
    int needW = static_cast<int>(std::ceil((s.bounds.x + s.bounds.w) * scaleX_));
    int needH = static_cast<int>(std::ceil((s.bounds.y + s.bounds.h) * scaleY_));
    if (s.bounds.w <= 0 || s.bounds.h <= 0 || !EnsureLayer(needW, needH)) continue;
    SDL_Rect r{s.bounds.x, s.bounds.y, s.bounds.w, s.bounds.h};
    SDL_SetRenderTarget(renderer_, layer_);
    SDL_RenderSetScale(renderer_, scaleX_, scaleY_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    if (shade)
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    else
      SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, 0);
    SDL_RenderFillRect(renderer_, &r);
    SDL_RenderGeometry(renderer_, atlas_, v, nv, idx + s.firstIndex, s.indexCount);
    SDL_SetRenderTarget(renderer_, target);
    if (target) SDL_RenderSetScale(renderer_, scaleX_, scaleY_);
    SDL_SetTextureAlphaMod(layer_, static_cast<Uint8>(std::clamp(s.alpha, 0.0f, 1.0f) * 255.0f + 0.5f));
    SDL_Rect src{static_cast<int>(r.x * scaleX_), static_cast<int>(r.y * scaleY_),
                 static_cast<int>(r.w * scaleX_ + 0.5f), static_cast<int>(r.h * scaleY_ + 0.5f)};
    SDL_RenderCopy(renderer_, layer_, &src, &r);
    calls_ += 3;
  }
}

bool SdlGeometryTarget::EnsurePair(SDL_Texture*& colour, SDL_Texture*& shade, int& w, int& h, int needW,
                                   int needH) {
  if (!atlas_ || needW <= 0 || needH <= 0 || needW > maxTextureW_ || needH > maxTextureH_) return false;
  if (colour && shade && w == needW && h == needH) return true;
  for (SDL_Texture** t : {&colour, &shade}) {
    if (*t) SDL_DestroyTexture(*t);
    *t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, needW, needH);
  }
  w = needW;
  h = needH;
  if (!colour || !shade) {
    LogWarning(std::string("render: no layer texture: ") + SDL_GetError());
    for (SDL_Texture** t : {&colour, &shade})
      if (*t) SDL_DestroyTexture(*t), *t = nullptr;
    return false;
  }
  // Filtered, so that one laid between pixels glides; laid on whole pixels it is copied exactly. Set
  // once here: changing it while draws are queued rebinds the texture under the queued ones on GL.
  SDL_SetTextureScaleMode(colour, SDL_ScaleModeLinear);
  SDL_SetTextureScaleMode(shade, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(shade, SDL_BLENDMODE_MOD);
  SDL_SetTextureBlendMode(colour, SDL_BLENDMODE_ADD);
  return true;
}

bool SdlGeometryTarget::DrawIntoPair(SDL_Texture* colour, SDL_Texture* shade, int w, int h,
                                     const std::function<void(DrawTarget&)>& draw) {
  for (int attempt = 0;; ++attempt) {
    // The shapes go into a batch of their own the size of the textures.
    std::swap(batch_, staticBatch_);
    batch_.SetDiscSource(this);
    batch_.Begin(w, h, {1.5f / atlasW_, 1.5f / atlasH_});
    inStatic_ = true;
    pairMissed_ = false;
    draw(*this);
    inStatic_ = false;
    std::swap(batch_, staticBatch_);
    if (!pairMissed_) break;
    // The atlas filled up (over earlier frames, or with what this frame queued): a picture missing a
    // mask would be kept so. Once more from an empty atlas; if even that is too little, not kept.
    if (attempt > 0) return false;
    RestartAtlas();
  }
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  int calls = calls_;
  for (bool shaded : {false, true}) {
    SDL_SetRenderTarget(renderer_, shaded ? shade : colour);
    SDL_RenderSetScale(renderer_, scaleX_, scaleY_);
    Uint8 c = shaded ? 255 : 0;
    SDL_SetRenderDrawColor(renderer_, c, c, c, 255);
    SDL_RenderClear(renderer_);
    SubmitBatch(staticBatch_, shaded);
  }
  SDL_SetRenderTarget(renderer_, target);
  if (target) SDL_RenderSetScale(renderer_, scaleX_, scaleY_);
  calls_ = calls;
  return true;
}

void SdlGeometryTarget::StaticRun(Color top, Color bottom, const Affine2& worldToCanvas, uint64_t key,
                                  const StaticRunDraw& draw) {
  int w = width(), h = height();
  int lw = w + 2 * kStaticMargin, lh = h + 2 * kStaticMargin;
  int pw = static_cast<int>(std::lround(lw * scaleX_)), ph = static_cast<int>(std::lround(lh * scaleY_));
  if (staticW_ != pw || staticH_ != ph || staticScaleX_ != scaleX_ || staticScaleY_ != scaleY_)
    staticValid_ = false;
  if (w <= 0 || h <= 0 || !EnsurePair(staticColour_, staticShade_, staticW_, staticH_, pw, ph)) {
    staticValid_ = false;
    return DrawTarget::StaticRun(top, bottom, worldToCanvas, key, draw);
  }
  // How far the world has moved on the screen since the textures were drawn. The textures hold the
  // world as it lay then, kStaticMargin pixels beyond each side of the view.
  float dx = worldToCanvas.tx - keptTx_, dy = worldToCanvas.ty - keptTy_;
  // One pixel more: a texture laid between pixels is filtered with its neighbour.
  constexpr float kReach = kStaticMargin - 1;
  bool covered = std::fabs(dx) <= kReach && std::fabs(dy) <= kReach;
  // Whole pixels (within what no edge shows) are laid exactly; a camera at rest between pixels has
  // the textures drawn again where it stands, so a still frame is exactly a fresh one.
  constexpr float kAligned = 1.0f / 64;
  bool aligned = std::fabs(dx - std::round(dx)) <= kAligned && std::fabs(dy - std::round(dy)) <= kAligned;
  bool still = worldToCanvas.tx == lastTx_ && worldToCanvas.ty == lastTy_;
  lastTx_ = worldToCanvas.tx;
  lastTy_ = worldToCanvas.ty;
  if (!staticValid_ || key != staticKey_ || !covered || (!aligned && still)) {
    Affine2 m = worldToCanvas;
    m.tx += kStaticMargin;
    m.ty += kStaticMargin;
    // Marked lost until drawn whole: a failure on the way leaves nothing to lay.
    staticValid_ = false;
    if (!DrawIntoPair(staticColour_, staticShade_, lw, lh, [&](DrawTarget& t) { draw(t, m); }))
      return DrawTarget::StaticRun(top, bottom, worldToCanvas, key, draw);
    ++staticDraws_;
    staticKey_ = key;
    keptTx_ = worldToCanvas.tx;
    keptTy_ = worldToCanvas.ty;
    staticScaleX_ = scaleX_;
    staticScaleY_ = scaleY_;
    staticValid_ = true;
    dx = dy = 0;
    aligned = true;
  }
  layAligned_ = aligned;
  layX_ = aligned ? std::round(dx) : dx;
  layY_ = aligned ? std::round(dy) : dy;
  background_.Begin(w, h, {1.5f / atlasW_, 1.5f / atlasH_});
  background_.VerticalGradient(top, bottom);
  // Nothing of this frame lies under the gradient.
  batch_.Begin(w, h, {1.5f / atlasW_, 1.5f / atlasH_});
  staticQueued_ = true;
}

void SdlGeometryTarget::TargetsLost() {
  staticValid_ = false;
  overlayValid_ = false;
}

namespace {

// What the overlays draw, as a hash: the same hash, the same picture.
class OverlayHash : public DrawTarget {
 public:
  OverlayHash(int w, int h, std::vector<std::shared_ptr<const AlphaMask>>& masks)
      : w_(w), h_(h), masks_(masks) {
    masks_.clear();
    h_hash_.Mix(static_cast<uint64_t>(w) << 32 | static_cast<uint32_t>(h));
  }
  int width() const override { return w_; }
  int height() const override { return h_; }
  void Clear(Color c) override { VerticalGradient(c, c); }
  void VerticalGradient(Color top, Color bottom) override {
    h_hash_.Mix(1);
    h_hash_.Add(top);
    h_hash_.Add(bottom);
  }
  void Fill(const std::vector<Contour>& contours, Color c) override {
    h_hash_.Mix(2 | contours.size() << 8);
    for (const Contour& ct : contours) Add(ct);
    h_hash_.Add(c);
  }
  void Fill(const Contour& contour, Color c) override {
    h_hash_.Mix(3);
    Add(contour);
    h_hash_.Add(c);
  }
  void BlendMask(const std::shared_ptr<const AlphaMask>& mask, int x, int y, Color c) override {
    // Held until the next hash, so that a later mask cannot come at the same address.
    masks_.push_back(mask);
    h_hash_.Mix(4);
    h_hash_.Mix(reinterpret_cast<uintptr_t>(mask.get()));
    h_hash_.Mix(static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y));
    h_hash_.Add(c);
  }
  LookHash* Looks() override { return &h_hash_; }
  uint64_t value() const { return h_hash_.value; }

 private:
  void Add(const Contour& c) {
    h_hash_.Mix(c.size());
    h_hash_.Bytes(c.data(), c.size() * sizeof(Vec2));
  }
  int w_, h_;
  std::vector<std::shared_ptr<const AlphaMask>>& masks_;
  LookHash h_hash_;
};

}  // namespace

void SdlGeometryTarget::Overlays(const std::function<void(DrawTarget&)>& draw) {
  int w = width(), h = height();
  int pw = static_cast<int>(std::lround(w * scaleX_)), ph = static_cast<int>(std::lround(h * scaleY_));
  if (overlayW_ != pw || overlayH_ != ph) overlayValid_ = false;
  if (!EnsurePair(overlayColour_, overlayShade_, overlayW_, overlayH_, pw, ph)) {
    overlayValid_ = false;
    return draw(*this);
  }
  std::vector<std::shared_ptr<const AlphaMask>> held;
  held.swap(overlayMasks_);  // the last frame's stay alive while this one is hashed
  OverlayHash hash(w, h, overlayMasks_);
  draw(hash);
  // Overlays that change every frame (labels over moving fighters) are drawn as they come: only
  // those the same as in the last frame are worth drawing into the textures.
  bool same = hash.value() == lastOverlayHash_;
  lastOverlayHash_ = hash.value();
  if (!overlayValid_ || hash.value() != overlayKey_) {
    overlayValid_ = false;
    if (!same) return draw(*this);
    if (!DrawIntoPair(overlayColour_, overlayShade_, w, h, draw)) return draw(*this);
    overlayKey_ = hash.value();
    ++overlayDraws_;
    overlayValid_ = true;
  }
  overlayQueued_ = true;
}

}  // namespace bv
