// Text with SDL_ttf and the DejaVu fonts. Needs no window.
#pragma once

#include <memory>
#include <string>

#include "platform/render/text.h"

namespace bv {

// The rasterizer, or null (with the reason logged) when SDL_ttf or the fonts are missing.
// fontDir empty: the system's DejaVu folder.
std::shared_ptr<TextRasterizer> CreateSdlText(const std::string& fontDir = {});

}  // namespace bv
