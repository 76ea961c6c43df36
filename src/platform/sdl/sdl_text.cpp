/*
 * Turns UTF-8 text into alpha masks with SDL_ttf and keeps them, so a text drawn again in the same
 * style costs one map lookup. CreateSdlText finds the font files and starts SDL_ttf; the
 * rasterizer's destructor shuts it down. Measure goes through Render, so sizing a text also
 * prepares its mask. Fonts are opened on first use, one per size and weight. A build without
 * BV_HAVE_TTF has only a factory that logs and returns null.
 */
#include "platform/sdl/sdl_text.h"

#include <SDL.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/core/log.h"

#ifdef BV_HAVE_TTF
#include <SDL_ttf.h>
#endif

namespace bv {

#ifdef BV_HAVE_TTF
namespace {

class SdlText : public TextRasterizer {
 public:
  SdlText(std::string regular, std::string bold) : regular_(std::move(regular)), bold_(std::move(bold)) {}
  // Fonts must be closed before TTF_Quit, which matches the TTF_Init in CreateSdlText.
  ~SdlText() override {
    for (auto& [_, f] : fonts_) TTF_CloseFont(f);
    TTF_Quit();
  }

  Vec2 Measure(std::string_view text, const TextStyle& style) override {
    // An empty text has no mask but still gets a line height: 20 px gives 23.4.
    if (text.empty()) return {0, static_cast<float>(style.pixelSize) * 1.17f};
    auto m = Render(text, style);
    if (!m) return {};
    return {static_cast<float>(m->width), static_cast<float>(m->height)};
  }

  std::shared_ptr<const AlphaMask> Render(std::string_view text, const TextStyle& style) override {
    if (text.empty()) return nullptr;
    KeyView view{text, style.pixelSize, style.bold, style.wrapWidth, static_cast<int>(style.align)};
    auto it = cache_.find(view);
    if (it != cache_.end()) return it->second;
    Key key{std::string(text), view.px, view.bold, view.wrap, view.align};
    TTF_Font* font = Font(style.pixelSize, style.bold);
    if (!font) return nullptr;
    SDL_Color white{255, 255, 255, 255};
    // Alignment is state of the font, which texts of other alignments share, so it is set before
    // each render.
    TTF_SetFontWrappedAlign(font, style.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                  : style.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                    : TTF_WRAPPED_ALIGN_LEFT);
    // Passes the key's copy because a string_view need not end in a null. A wrap width of 0 breaks
    // only at newlines.
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, key.text.c_str(), white,
                                                    static_cast<Uint32>(std::max(0, style.wrapWidth)));
    if (!s) return nullptr;
    // ARGB8888 puts alpha in the top byte, which the shift by 24 below takes out.
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!conv) return nullptr;
    auto mask = std::make_shared<AlphaMask>();
    mask->width = conv->w;
    mask->height = conv->h;
    mask->alpha.resize(static_cast<size_t>(conv->w) * conv->h);
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h; ++y) {
      auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(conv->pixels) + y * conv->pitch);
      for (int x = 0; x < conv->w; ++x) mask->alpha[static_cast<size_t>(y) * conv->w + x] = row[x] >> 24;
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    // Masks already handed out live on through their shared_ptr.
    if (cache_.size() > 600) cache_.clear();  // texts that change every frame must not pile up
    cache_[key] = mask;
    return mask;
  }

 private:
  struct Key {
    std::string text;
    int px;
    bool bold;
    int wrap, align;
  };
  // A key to look up without copying the text (texts are looked up every frame).
  struct KeyView {
    std::string_view text;
    int px;
    bool bold;
    int wrap, align;
  };
  // is_transparent lets find compare a KeyView with stored Keys; both go through Tie, so the order
  // agrees.
  struct KeyLess {
    using is_transparent = void;
    template <class K>
    static std::tuple<std::string_view, int, bool, int, int> Tie(const K& k) {
      return {k.text, k.px, k.bold, k.wrap, k.align};
    }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return Tie(a) < Tie(b);
    }
  };
  TTF_Font* Font(int px, bool bold) {
    // Sizes outside 4 to 256 share the nearest font: 300 opens 256.
    px = std::clamp(px, 4, 256);
    auto k = std::make_pair(px, bold);
    auto it = fonts_.find(k);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont((bold ? bold_ : regular_).c_str(), px);
    if (!f) LogWarning(std::string("text: cannot open font: ") + TTF_GetError());
    // A failed open is kept as null too, so it is logged once per size and weight and not tried
    // again.
    fonts_[k] = f;
    return f;
  }
  std::string regular_, bold_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<Key, std::shared_ptr<const AlphaMask>, KeyLess> cache_;
};

}  // namespace

std::shared_ptr<TextRasterizer> CreateSdlText(const std::string& fontDir) {
  namespace fs = std::filesystem;
  fs::path dir = fontDir.empty() ? fs::path("/usr/share/fonts/truetype/dejavu") : fs::path(fontDir);
  fs::path regular = dir / "DejaVuSans.ttf", bold = dir / "DejaVuSans-Bold.ttf";
  if (!fs::exists(regular)) {
    LogWarning("text: no DejaVu font in " + dir.string() + "; texts are not drawn");
    return nullptr;
  }
  if (!fs::exists(bold)) bold = regular;
  if (TTF_Init() != 0) {
    LogWarning(std::string("text: SDL_ttf failed: ") + TTF_GetError());
    return nullptr;
  }
  return std::make_shared<SdlText>(regular.string(), bold.string());
}
#else
std::shared_ptr<TextRasterizer> CreateSdlText(const std::string&) {
  LogWarning("text: built without SDL_ttf; texts are not drawn");
  return nullptr;
}
#endif

}  // namespace bv
