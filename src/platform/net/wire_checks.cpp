/*
 * Checks decoded network text and numbers before use. CheckValue picks the test by the type a
 * value holds: text goes through Utf8Ok, single numbers and vector parts through NumberOk. The
 * functions keep no state and report the first failure they meet. CheckValue does not look for
 * direction overrides; a caller that takes names must ask for that separately.
 */
#include "platform/net/wire_checks.h"

#include <cmath>

namespace bv::net {

bool Utf8Ok(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    uint32_t cp;
    // Lead bytes c0 and c1 are left out because they could only spell values below 0x80 in two
    // bytes, so the range test further down needs no case for n == 1.
    if (c >= 0xc2 && c <= 0xdf) {
      n = 1, cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      n = 2, cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // The bytes e0 80 af decode to 0x2f, below 0x800, and are refused as overlong.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += n + 1;
  }
  return true;
}

bool HasDirectionOverride(std::string_view s) {
  // U+202A..U+202E: E2 80 AA..AE; U+2066..U+2069: E2 81 A6..A9.
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) != 0xe2) continue;
    auto b = static_cast<unsigned char>(s[i + 1]), c = static_cast<unsigned char>(s[i + 2]);
    if ((b == 0x80 && c >= 0xaa && c <= 0xae) || (b == 0x81 && c >= 0xa6 && c <= 0xa9)) return true;
  }
  return false;
}

bool NumberOk(float f) { return std::isfinite(f) && std::fabs(f) <= kMaxWireMagnitude; }
bool NumberOk(Vec3 v) { return NumberOk(v.x) && NumberOk(v.y) && NumberOk(v.z); }

std::string CheckValue(const NetValue& v) {
  if (auto* f = std::get_if<float>(&v)) return NumberOk(*f) ? "" : "number out of range";
  if (auto* a = std::get_if<Vec2>(&v)) return NumberOk(a->x) && NumberOk(a->y) ? "" : "vector out of range";
  if (auto* b = std::get_if<Vec3>(&v)) return NumberOk(*b) ? "" : "vector out of range";
  if (auto* s = std::get_if<std::string>(&v)) return Utf8Ok(*s) ? "" : "text is not UTF-8";
  if (auto* p = std::get_if<PlayerRef>(&v)) return p->actor >= 0 ? "" : "bad player reference";
  if (auto* l = std::get_if<std::vector<Vec2>>(&v))
    for (Vec2 p : *l)
      if (!NumberOk(p.x) || !NumberOk(p.y)) return "vector out of range";
  return {};
}

}  // namespace bv::net
