/*
 * Encodes a canvas as a PNG in memory, then hands the bytes to an atomic file write. Rows are
 * packed as RGB, deflated by zlib into a single IDAT chunk, and framed by the signature, IHDR and
 * IEND.
 */
#include "platform/render/png.h"

#include <zlib.h>

#include "platform/core/prefs.h"

namespace bv {

namespace {

// Most significant byte first, as PNG requires whatever the host's byte order.
void Put32(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v >> 24));
  s.push_back(static_cast<char>(v >> 16));
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v));
}

// The CRC covers type and data but not the length, hence the joined body.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, static_cast<uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string EncodePng(const Canvas& canvas) {
  const int w = canvas.width(), h = canvas.height();
  std::string raw;
  raw.reserve(static_cast<size_t>(w * 3 + 1) * h);
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no row filter
    const uint32_t* row = canvas.pixels() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      // Red is the low byte and the top byte is dropped: 0xFF332211 is written as 11 22 33.
      raw.push_back(static_cast<char>(row[x] & 255));
      raw.push_back(static_cast<char>(row[x] >> 8 & 255));
      raw.push_back(static_cast<char>(row[x] >> 16 & 255));
    }
  }
  // Worst-case size for the buffer; compress2 overwrites zlen with the real length, which the
  // resize then trims to.
  uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
  std::string z(zlen, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 6);
  z.resize(zlen);

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  Put32(ihdr, static_cast<uint32_t>(w));
  Put32(ihdr, static_cast<uint32_t>(h));
  // The explicit length matters, as the string would otherwise end at its first zero byte.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", "");
  return out;
}

std::string WritePng(const std::filesystem::path& path, const Canvas& canvas) {
  if (canvas.width() <= 0 || canvas.height() <= 0) return "empty frame";
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  return WriteFileAtomic(path, EncodePng(canvas));
}

}  // namespace bv
