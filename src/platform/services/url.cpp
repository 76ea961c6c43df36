/*
 * Splits an absolute web address into scheme, host, port and target, and escapes text for use
 * inside one. ParseWebUrl checks the characters first, then cuts the text from left to right and
 * stops at the first broken rule with a reason. The pieces are views into the caller's text until
 * they are copied into the result.
 */
#include "platform/services/url.h"

#include <cctype>

namespace bv {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// Takes either a bracketed literal of hex digits, colons and dots, or a plain name. Four
// characters is the shortest bracketed form, as in [::].
bool ValidHost(std::string_view h) {
  if (h.empty() || h.size() > 253) return false;
  if (h.front() == '[') {
    if (h.back() != ']' || h.size() < 4) return false;
    for (char c : h.substr(1, h.size() - 2))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    return true;
  }
  for (char c : h)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
  return h.front() != '.' && h.front() != '-';
}

}  // namespace

std::string WebUrl::Origin() const { return scheme + "://" + host + ":" + std::to_string(port); }

std::optional<WebUrl> ParseWebUrl(std::string_view text, std::string* error) {
  auto fail = [&](const char* why) {
    Fail(error, why);
    return std::nullopt;
  };
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      return fail("address holds a space or control character");
  size_t sep = text.find("://");
  if (sep == std::string_view::npos) return fail("not an absolute address");
  WebUrl u;
  u.scheme = Lower(text.substr(0, sep));
  if (u.scheme != "http" && u.scheme != "https") return fail("only http and https addresses are allowed");
  std::string_view rest = text.substr(sep + 3);
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (authority.find('@') != std::string_view::npos)
    return fail("addresses with user information are refused");
  std::string_view host = authority, port;
  // In [::1]:8080 the last colon follows the bracket and starts the port; in [::1] a bracket comes
  // after it, so the colon belongs to the host.
  size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (!ValidHost(host)) return fail("bad host name");
  u.host = Lower(host);
  if (port.empty()) {
    // A trailing colon, as in "example:", was cut off the host, so the sizes differ. [::1] was not
    // cut and gets the default port.
    if (colon != std::string_view::npos && host.size() != authority.size()) return fail("bad port");
    u.port = u.scheme == "https" ? 443 : 80;
  } else {
    // At most five digits keep p below 100000, so the sum cannot overflow.
    if (port.size() > 5) return fail("bad port");
    int p = 0;
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return fail("bad port");
      p = p * 10 + (c - '0');
    }
    if (p < 1 || p > 65535) return fail("bad port");
    u.port = p;
  }
  size_t hash = tail.find('#');
  if (hash != std::string_view::npos) tail = tail.substr(0, hash);
  // A request needs a path, so "?q=1" becomes "/?q=1".
  u.target = tail.empty() || tail.front() != '/' ? "/" + std::string(tail) : std::string(tail);
  return u;
}

std::string UrlEscape(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      // High four bits first, then the low four: a space, 0x20, becomes %20.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace bv
