/*
 * Estimates text size from fixed character widths and keeps a rasterizer in each engine's statics.
 * Setting a null one brings the estimate back, so Fonts has something to return.
 */
#include "platform/render/text.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace bv {

namespace {
struct TextSlot {
  std::shared_ptr<TextRasterizer> r = std::make_shared<EstimatedText>();
};
}  // namespace

Vec2 EstimatedText::Measure(std::string_view text, const TextStyle& style) {
  float charW = style.pixelSize * (style.bold ? 0.62f : 0.58f);
  float lineH = style.pixelSize * 1.17f;
  int lines = 1;
  float widest = 0, cur = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if ((ch & 0xC0) == 0x80) continue;  // continuation byte of a UTF-8 sequence
    // At 24 pixels a regular character is 13.92 wide: a wrap width of 50 takes three (41.76) and
    // breaks before the fourth, even inside a word.
    if (ch == '\n' || (style.wrapWidth > 0 && cur + charW > style.wrapWidth)) {
      widest = std::max(widest, cur);
      cur = 0;
      ++lines;
      if (ch == '\n') continue;
    }
    cur += charW;
  }
  widest = std::max(widest, cur);
  return {widest, lines * lineH};
}

TextRasterizer& Fonts() { return *Engine::Current().Statics<TextSlot>().r; }

void SetTextRasterizer(Engine& engine, std::shared_ptr<TextRasterizer> r) {
  engine.Statics<TextSlot>().r = r ? std::move(r) : std::make_shared<EstimatedText>();
}

}  // namespace bv
