// Web addresses the game hands to the HTTP client and the URL opener. Only http and https pass:
// anything else (file:, javascript:, a bare path, an address with spaces or control characters)
// is refused with a reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bv {

struct WebUrl {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // lower case; IPv6 literals keep their brackets
  int port = 0;        // explicit or the scheme's default
  std::string target;  // path and query, at least "/"

  // "scheme://host:port", what the HTTP client connects to (and what logs may show).
  std::string Origin() const;
};

// Parses an absolute http(s) address; nullopt with the reason in *error otherwise.
std::optional<WebUrl> ParseWebUrl(std::string_view text, std::string* error = nullptr);
inline bool IsWebUrl(std::string_view text) { return ParseWebUrl(text).has_value(); }

// Percent-encodes everything but letters, digits and "-._~", so the text is one path segment.
std::string UrlEscape(std::string_view text);

}  // namespace bv
