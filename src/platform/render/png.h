// Writes a canvas as an RGB PNG file.
#pragma once

#include <filesystem>
#include <string>

#include "platform/render/canvas.h"

namespace bv {

// Returns an empty string on success, otherwise what went wrong. The file is replaced atomically.
std::string WritePng(const std::filesystem::path& path, const Canvas& canvas);
// The PNG bytes of a canvas.
std::string EncodePng(const Canvas& canvas);

}  // namespace bv
