// Text rasterising as the drawing code sees it. The SDL_ttf backend renders DejaVu; without it
// text is measured by an estimate and not drawn, so layout still works headless.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/render/draw_target.h"

namespace bv {

class Engine;

enum class TextAlign { Left, Center, Right };

struct TextStyle {
  int pixelSize = 24;
  bool bold = false;
  int wrapWidth = 0;  // pixels; 0: no wrapping
  TextAlign align = TextAlign::Left;
};

class TextRasterizer {
 public:
  virtual ~TextRasterizer() = default;
  // Width and height in pixels of the laid out text.
  virtual Vec2 Measure(std::string_view text, const TextStyle& style) = 0;
  // A coverage mask of the text, or null when nothing can be drawn. Kept alive by the caller.
  virtual std::shared_ptr<const AlphaMask> Render(std::string_view text, const TextStyle& style) = 0;
};

// An estimate for builds or runs without fonts.
class EstimatedText : public TextRasterizer {
 public:
  Vec2 Measure(std::string_view text, const TextStyle& style) override;
  std::shared_ptr<const AlphaMask> Render(std::string_view, const TextStyle&) override { return nullptr; }
};

// The text backend of the current engine (an estimate until a backend is installed).
TextRasterizer& Fonts();
void SetTextRasterizer(Engine& engine, std::shared_ptr<TextRasterizer> r);

}  // namespace bv
