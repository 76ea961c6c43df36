/*
 * Draws images and text boxes into a DrawTarget and steps their alpha fades. Each DrawUI takes its
 * rect and pixel transform from the RectTransform, builds a contour or a text mask, and paints it
 * back to front with DrawColor, where color, tint and fade are multiplied. Look hashes the inputs
 * of that drawing, so a field added to one has to be added to the other. Image glyphs and Text
 * share DrawTextBox, whose widened outline masks are cached per engine.
 */
#include "platform/ui/graphics.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/dump.h"
#include "platform/core/engine.h"
#include "platform/ui/ui_system.h"

namespace bv {

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  // Starts from the fade as it stands, so a new fade can interrupt a running one without a jump.
  fadeFrom_ = fade_;
  fadeTarget_ = Clamp01(alpha);
  fadeDuration_ = std::max(0.0f, duration);
  fadeElapsed_ = 0;
  fadeUnscaled_ = ignoreTimeScale;
  if (fadeDuration_ <= 0) fade_ = fadeTarget_;
  // Already there, either at once for a zero duration or because nothing changes. A fade still
  // registered ends at its next StepFade, which returns false.
  if (fade_ == fadeTarget_) return;
  // Only fading graphics are stepped: most never fade, and a frame call each would touch them all.
  if (UISystem* ui = UISystem::Of(engine()))
    ui->AddFading(*this);
  else
    fade_ = fadeTarget_;
}

bool Graphic::StepFade(const Time& t) {
  if (fade_ == fadeTarget_) return false;
  fadeElapsed_ += fadeUnscaled_ ? t.unscaledDeltaTime : t.deltaTime;
  float k = fadeDuration_ > 0 ? Clamp01(fadeElapsed_ / fadeDuration_) : 1.0f;
  fade_ = Lerp(fadeFrom_, fadeTarget_, k);
  // Sets the exact target, since a rounding difference from Lerp would keep the comparison below
  // true.
  if (k >= 1) fade_ = fadeTarget_;
  return fade_ != fadeTarget_;
}

Color Graphic::DrawColor() const {
  // The alphas multiply: color 0.8, tint 0.5 and fade 0.5 draw at 0.2.
  return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * fade_};
}

// Mixes in what both kinds of graphic depend on. The kind sets an image apart from a text with
// otherwise equal fields, and the flag for a missing rect keeps that case distinct too.
void Graphic::LookBase(LookHash& h, uint64_t kind) const {
  h.Mix(kind);
  h.Add(color);
  h.Add(tint);
  h.Add(fade_);
  RectTransform* rt = rect();
  h.Mix(rt != nullptr);
  if (!rt) return;
  h.Bytes(&rt->toPixels(), sizeof(Affine2));
  h.Add(rt->rectMin());
  h.Add(rt->rectMax());
}

void UISprite::Describe(Fields<UISprite>& f) {
  f.Field("shape", &UISprite::shape)
      .Field("cornerRadius", &UISprite::cornerRadius)
      .Field("glyph", &UISprite::glyph)
      .Field("glyphColor", &UISprite::glyphColor)
      .Field("glyphScale", &UISprite::glyphScale);
}

void Image::Describe(Fields<Image>& f) {
  DescribeBase(f);
  f.Field("sprite", &Image::sprite)
      .Field("imageType", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillAmount", &Image::fillAmount)
      .Field("outlineColor", &Image::outlineColor)
      .Field("outlineWidth", &Image::outlineWidth);
}

namespace {

// Builds the shape in local units, where y points up, and maps it through m. A positive grow
// widens the rect on each side and is used for outlines; the corner radius grows with it so both
// curves keep the same centre. Unknown shape names give a plain rectangle.
Contour SpriteContour(const UISprite& s, const Affine2& m, Vec2 mn, Vec2 mx, float grow) {
  mn -= Vec2{grow, grow};
  mx += Vec2{grow, grow};
  Vec2 c = (mn + mx) * 0.5f, h = (mx - mn) * 0.5f;
  if (s.shape == "circle") return Canvas::Ellipse(m * Affine2::Translate(c), h.x, h.y);
  if (s.shape == "roundedRect") return Canvas::RoundedRect(m, mn, mx, s.cornerRadius + grow);
  if (s.shape == "triangle") return {m.Apply({mn.x, mn.y}), m.Apply({mx.x, mn.y}), m.Apply({c.x, mx.y})};
  if (s.shape == "arrow") {
    // The shaft is 38% as wide as the head and runs from the bottom to the middle, where the head
    // begins.
    float sw = h.x * 0.38f;
    return {m.Apply({c.x - sw, mn.y}), m.Apply({c.x + sw, mn.y}), m.Apply({c.x + sw, c.y}),
            m.Apply({mx.x, c.y}),      m.Apply({c.x, mx.y}),      m.Apply({mn.x, c.y}),
            m.Apply({c.x - sw, c.y})};
  }
  return Canvas::Rect(m, mn, mx);
}

// The part of the rect a filled image shows, as a contour clip in local units.
Contour FillClip(const std::string& method, int origin, float amount, Vec2 mn, Vec2 mx) {
  amount = Clamp01(amount);
  Vec2 sz = mx - mn;
  // For the straight fills, point 0 is the lowest corner and point 2 the highest; Image::DrawUI
  // relies on that order. With y from 0 to 100 and an amount of 0.25, origin 1 keeps 75 to 100 and
  // other origins 0 to 25.
  if (method == "vertical") {
    if (origin == 1) return {{mn.x, mx.y - sz.y * amount}, {mx.x, mx.y - sz.y * amount}, mx, {mn.x, mx.y}};
    return {mn, {mx.x, mn.y}, {mx.x, mn.y + sz.y * amount}, {mn.x, mn.y + sz.y * amount}};
  }
  if (method == "radial") {
    Vec2 c = (mn + mx) * 0.5f;
    // The full diagonal is twice the distance from the centre to a corner, so the arc lies well
    // outside the rect.
    float r = sz.Length();
    Contour pie{c};
    // A full turn has 48 steps, a quarter 12; tiny amounts still get two, enough for a wedge.
    int steps = std::max(2, static_cast<int>(48 * amount));
    for (int i = 0; i <= steps; ++i) {
      float t = kPi / 2 - 2 * kPi * amount * i / steps;  // clockwise from the top
      pie.push_back({c.x + std::cos(t) * r, c.y + std::sin(t) * r});
    }
    return pie;
  }
  if (origin == 1) return {{mx.x - sz.x * amount, mn.y}, {mx.x, mn.y}, mx, {mx.x - sz.x * amount, mx.y}};
  return {mn, {mn.x + sz.x * amount, mn.y}, {mn.x + sz.x * amount, mx.y}, {mn.x, mx.y}};
}

}  // namespace

void Image::DrawUI(DrawTarget& canvas) {
  RectTransform* rt = rect();
  // Returning here, or below for an empty fill, skips the glyph as well.
  if (!rt || sprite.shape == "none") return;
  Color c = DrawColor();
  const Affine2& m = rt->toPixels();
  Vec2 mn = rt->rectMin(), mx = rt->rectMax();
  bool filled = type == "filled";
  if (filled && fillAmount <= 0) return;
  if (!filled || fillAmount >= 1) {
    // The outline is a larger shape painted first; the shape on top leaves a rim of outlineWidth
    // around it.
    if (outlineWidth > 0 && outlineColor.a > 0)
      canvas.Fill(SpriteContour(sprite, m, mn, mx, outlineWidth),
                  {outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * tint.a * fadeAlpha()});
    canvas.Fill(SpriteContour(sprite, m, mn, mx, 0), c);
  } else {
    // Shapes of a filled image are clipped by intersecting with the fill area: for rectangles the
    // fill area is the shape; other shapes draw the fill area itself.
    Contour clip = FillClip(fillMethod, fillOrigin, fillAmount, mn, mx);
    if (fillMethod == "radial") {
      // Clip the pie to the rect by drawing it bounded.
      for (auto& p : clip) p = {std::clamp(p.x, mn.x, mx.x), std::clamp(p.y, mn.y, mx.y)};
    }
    if (sprite.shape == "roundedRect" && fillMethod != "radial") {
      // The filled part becomes a smaller rounded rect of its own. Its radius is held to half the
      // shorter side: a 100 by 20 bar with radius 10, filled to 0.1, is 10 wide and gets radius 5.
      Vec2 cmn = clip[0], cmx = clip[2];
      UISprite s = sprite;
      s.cornerRadius = std::min(sprite.cornerRadius, std::min(cmx.x - cmn.x, cmx.y - cmn.y) * 0.5f);
      canvas.Fill(SpriteContour(s, m, cmn, cmx, 0), c);
    } else {
      for (auto& p : clip) p = m.Apply(p);
      canvas.Fill(clip, c);
    }
  }
  if (!sprite.glyph.empty()) {
    Vec2 a = m.Apply(mn), b = m.Apply(mx);
    // The transform can flip an axis, so the top-left corner and a positive size are worked out
    // again from both mapped corners.
    Vec2 tl{std::min(a.x, b.x), std::min(a.y, b.y)}, sz{std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    TextStyle st;
    st.pixelSize = std::max(4, static_cast<int>(sz.y * sprite.glyphScale));
    st.bold = true;
    st.align = TextAlign::Center;
    Color gc = sprite.glyphColor;
    // The glyph has its own colour but shares the image's tint alpha and fade, so both disappear
    // together.
    gc.a *= tint.a * fadeAlpha();
    DrawTextBox(canvas, sprite.glyph, tl, sz, st, 1, gc, nullptr);
  }
}

// Covers the fields DrawUI reads, the sprite's included. Leaving one out would let the picture
// change while the hash stays the same.
bool Image::Look(LookHash& h) const {
  LookBase(h, 0x1a);
  h.Add(sprite.shape);
  h.Add(sprite.cornerRadius);
  h.Add(sprite.glyph);
  h.Add(sprite.glyphColor);
  h.Add(sprite.glyphScale);
  h.Add(type);
  h.Add(fillMethod);
  h.Mix(static_cast<uint32_t>(fillOrigin));
  h.Add(fillAmount);
  h.Add(outlineColor);
  h.Add(outlineWidth);
  return true;
}

void Image::Dump(DumpWriter& out) const {
  out.Set("fillAmount", fillAmount).Set("alpha", color.a * fadeAlpha()).Set("shape", sprite.shape);
}

void Text::Describe(Fields<Text>& f) {
  DescribeBase(f);
  f.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("bold", &Text::bold)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("shadow", &Text::shadow)
      .Field("shadowColor", &Text::shadowColor)
      .Field("outlineWidth", &Text::outlineWidth)
      .Field("outlineColor", &Text::outlineColor);
}

// Each result pixel is the strongest alpha within r pixels across and down, a square
// neighbourhood, so the work splits into a row pass and a column pass. A 10 by 6 mask with r = 2
// gives 14 by 10, and the source pixel (3, 1) spreads over columns 3 to 7 and rows 1 to 5, centred
// on (5, 3).
AlphaMask DilatedMask(const AlphaMask& mask, int r) {
  r = std::max(0, r);
  AlphaMask wide;
  wide.width = mask.width + 2 * r;
  wide.height = mask.height + 2 * r;
  // Rows first, into a mask as wide as the result and as tall as the source, then columns.
  std::vector<uint8_t> rows(static_cast<size_t>(wide.width) * mask.height, 0);
  for (int y = 0; y < mask.height; ++y) {
    const uint8_t* src = &mask.alpha[static_cast<size_t>(y) * mask.width];
    uint8_t* dst = &rows[static_cast<size_t>(y) * wide.width];
    for (int x = 0; x < mask.width; ++x)
      if (uint8_t a = src[x])
        for (int k = 0; k <= 2 * r; ++k) dst[x + k] = std::max(dst[x + k], a);
  }
  wide.alpha.assign(static_cast<size_t>(wide.width) * wide.height, 0);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < wide.width; ++x)
      if (uint8_t a = rows[static_cast<size_t>(y) * wide.width + x])
        for (int k = 0; k <= 2 * r; ++k) {
          uint8_t& d = wide.alpha[static_cast<size_t>(y + k) * wide.width + x];
          d = std::max(d, a);
        }
  return wide;
}

namespace {

// Rims of the texts drawn lately, kept while the font backend keeps their masks.
struct RimCache {
  struct Entry {
    // The map is keyed by address, which a new mask may reuse after the old one is freed.
    // Comparing this pointer tells them apart without keeping the mask alive.
    std::weak_ptr<const AlphaMask> of;
    int pixels = 0;
    std::shared_ptr<const AlphaMask> rim;
  };
  std::unordered_map<const AlphaMask*, Entry> entries;
};

// Holds one rim per mask, so asking for another width replaces it. The returned reference points
// into the cache and lasts until a later call replaces or drops that entry, so use it at once or
// copy the pointer.
const std::shared_ptr<const AlphaMask>& RimOf(const std::shared_ptr<const AlphaMask>& mask, int pixels) {
  auto& cache = Engine::Current().Statics<RimCache>().entries;
  auto it = cache.find(mask.get());
  if (it != cache.end() && it->second.pixels == pixels && it->second.of.lock() == mask) return it->second.rim;
  // Past 400 entries, rims of freed masks go first; if the rest are still too many, the cache
  // starts afresh.
  if (cache.size() > 400) std::erase_if(cache, [](const auto& e) { return e.second.of.expired(); });
  if (cache.size() > 400) cache.clear();
  RimCache::Entry& e = cache[mask.get()];
  e = {mask, pixels, std::make_shared<const AlphaMask>(DilatedMask(*mask, pixels))};
  return e.rim;
}

}  // namespace

// Places the rendered text in the box and paints shadow, outline and text in that order, each over
// the last. A valign of 1 centres vertically, 2 aligns to the bottom, and other values keep the
// top. Text larger than the box is not clipped here; centred text then sticks out on both sides.
void DrawTextBox(DrawTarget& canvas, const std::string& text, Vec2 tl, Vec2 size, const TextStyle& style,
                 int valign, Color color, const Color* shadow, const TextOutline* outline) {
  if (text.empty() || color.a <= 0) return;
  auto mask = Fonts().Render(text, style);
  if (!mask) return;
  float x = tl.x, y = tl.y;
  if (style.align == TextAlign::Center) x += (size.x - mask->width) * 0.5f;
  if (style.align == TextAlign::Right) x += size.x - mask->width;
  if (valign == 1) y += (size.y - mask->height) * 0.5f;
  if (valign == 2) y += size.y - mask->height;
  // Masks are placed on whole pixels; shadow and rim are offset from the same rounded position, so
  // they stay aligned with the text.
  int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
  if (shadow) {
    // The shadow shifts with the font size, 2 pixels at size 28, and by at least one pixel.
    int off = std::max(1, style.pixelSize / 14);
    Color s = *shadow;
    s.a *= color.a;
    canvas.BlendMask(mask, ix + off, iy + off, s);
  }
  if (outline && outline->pixels > 0) {
    Color o = outline->color;
    o.a *= color.a;
    // The rim mask is wider by the outline on each side, so it starts that much further up and
    // left.
    canvas.BlendMask(RimOf(mask, outline->pixels), ix - outline->pixels, iy - outline->pixels, o);
  }
  canvas.BlendMask(mask, ix, iy, color);
}

void Text::DrawUI(DrawTarget& canvas) {
  RectTransform* rt = rect();
  if (!rt || text.empty()) return;
  const Affine2& m = rt->toPixels();
  Vec2 a = m.Apply(rt->rectMin()), b = m.Apply(rt->rectMax());
  Vec2 tl{std::min(a.x, b.x), std::min(a.y, b.y)}, sz{std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  // The determinant is the area factor, so its root is the length scale: doubling both axes gives
  // 4 and so 2. A flipped axis makes it negative, hence fabs.
  float scale = std::sqrt(std::fabs(m.Determinant()));
  TextStyle st;
  st.pixelSize = std::max(4, static_cast<int>(std::lround(fontSize * scale)));
  st.bold = bold;
  // Zero stands for no wrapping, so a very narrow box still passes 1.
  st.wrapWidth = wrap ? std::max(1, static_cast<int>(sz.x)) : 0;
  int valign = 1;
  // The name is read in two parts: "upperLeft" gives top and left. Without a known prefix the text
  // sits in the middle, and without "Left" or "Right", capitals included, it is centred.
  if (alignment.rfind("upper", 0) == 0) valign = 0;
  if (alignment.rfind("lower", 0) == 0) valign = 2;
  st.align = alignment.find("Left") != std::string::npos    ? TextAlign::Left
             : alignment.find("Right") != std::string::npos ? TextAlign::Right
                                                            : TextAlign::Center;
  TextOutline rim{static_cast<int>(std::lround(outlineWidth * scale)), outlineColor};
  // A thin outline on a small screen could round to 0 pixels and vanish; any positive width keeps
  // at least one.
  if (outlineWidth > 0) rim.pixels = std::max(1, rim.pixels);
  DrawTextBox(canvas, text, tl, sz, st, valign, DrawColor(), shadow ? &shadowColor : nullptr,
              rim.pixels > 0 ? &rim : nullptr);
}

bool Text::Look(LookHash& h) const {
  LookBase(h, 0x1b);
  h.Add(text);
  h.Add(fontSize);
  // Each flag has its own bit, so combinations stay distinct: bold with shadow is 1 + 4 = 5.
  h.Mix(bold | wrap << 1 | shadow << 2);
  h.Add(alignment);
  h.Add(shadowColor);
  h.Add(outlineWidth);
  h.Add(outlineColor);
  return true;
}

void Text::Dump(DumpWriter& out) const { out.Set("text", text); }

}  // namespace bv
