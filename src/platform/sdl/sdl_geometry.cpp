#include "platform/sdl/sdl_geometry.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/core/log.h"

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
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0)
    side = std::min({side, info.max_texture_width, info.max_texture_height});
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
  if (layer_) SDL_DestroyTexture(layer_);
  if (atlas_) SDL_DestroyTexture(atlas_);
}

void SdlGeometryTarget::ResetAtlas() {
  entries_.clear();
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
    // What is queued samples the old atlas: send it before the atlas starts again.
    Submit();
    batch_.Begin(batch_.width(), batch_.height(), {1.5f / atlasW_, 1.5f / atlasH_});
    ResetAtlas();
    p = Place(mask, e);
  }
  return p == Placed::Ok ? e : nullptr;
}

bool SdlGeometryTarget::Disc(float radius, Vec2& uv0, Vec2& uv1, int& size) {
  int key = static_cast<int>(radius * 8 + 0.5f);
  std::shared_ptr<const AlphaMask>& disc = discs_[key];
  if (!disc) {
    float r = key / 8.0f;
    int s = 2 * static_cast<int>(std::ceil(r)) + 4;
    Canvas c(s, s);
    c.Clear({0, 0, 0, 1});
    c.Fill(Canvas::Circle({s * 0.5f, s * 0.5f}, r), {1, 1, 1, 1});
    auto m = std::make_shared<AlphaMask>();
    m->width = m->height = s;
    m->alpha.resize(static_cast<size_t>(s) * s);
    for (size_t i = 0; i < m->alpha.size(); ++i) m->alpha[i] = static_cast<uint8_t>(c.pixels()[i] & 255);
    disc = std::move(m);
  }
  const Entry* e = PlaceOrRestart(disc);
  if (!e) return false;
  uv0 = e->uv0;
  uv1 = e->uv1;
  size = disc->width;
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

bool SdlGeometryTarget::EnsureLayer() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (layer_ && layerW_ == w && layerH_ == h) return true;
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
  const auto* v = reinterpret_cast<const SDL_Vertex*>(batch_.vertices().data());
  int nv = static_cast<int>(batch_.vertices().size());
  const int* idx = batch_.indices().data();
  for (const GeometrySegment& s : batch_.segments()) {
    if (s.indexCount <= 0) continue;
    if (s.kind == GeometrySegment::Kind::Atlas) {
      SDL_RenderGeometry(renderer_, atlas_, v, nv, idx + s.firstIndex, s.indexCount);
      ++calls_;
      continue;
    }
    // A translucent union: drawn opaque into the layer over its own colour at alpha 0, so the layer
    // holds that colour everywhere and the union's coverage in alpha, then laid over by the fill's alpha.
    if (s.bounds.w <= 0 || s.bounds.h <= 0 || !EnsureLayer()) continue;
    SDL_Rect r{s.bounds.x, s.bounds.y, s.bounds.w, s.bounds.h};
    SDL_SetRenderTarget(renderer_, layer_);
    SDL_RenderSetScale(renderer_, scaleX_, scaleY_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, 0);
    SDL_RenderFillRect(renderer_, &r);
    SDL_RenderGeometry(renderer_, atlas_, v, nv, idx + s.firstIndex, s.indexCount);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetTextureAlphaMod(layer_, static_cast<Uint8>(std::clamp(s.alpha, 0.0f, 1.0f) * 255.0f + 0.5f));
    SDL_Rect src{static_cast<int>(r.x * scaleX_), static_cast<int>(r.y * scaleY_),
                 static_cast<int>(r.w * scaleX_ + 0.5f), static_cast<int>(r.h * scaleY_ + 0.5f)};
    SDL_RenderCopy(renderer_, layer_, &src, &r);
    calls_ += 3;
  }
}

}  // namespace bv
