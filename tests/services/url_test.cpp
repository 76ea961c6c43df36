/*
 * Runs ParseWebUrl over a table of web addresses it must accept and one it must refuse, and
 * UrlEscape over fixed strings. An accepted address is judged by its origin, which has the port
 * filled in, and its target, which keeps the query and drops the fragment.
 */
#include <gtest/gtest.h>

#include "platform/services/url.h"

namespace bv {
namespace {

struct Good {
  const char* text;
  const char* origin;
  const char* target;
};

TEST(WebUrl, AcceptsHttpAndHttps) {
  const Good cases[] = {
      {"http://example.com", "http://example.com:80", "/"},
      {"HTTPS://Example.COM/a/b?x=1#frag", "https://example.com:443", "/a/b?x=1"},
      {"http://127.0.0.1:8080/bingung/stickman.php", "http://127.0.0.1:8080", "/bingung/stickman.php"},
      {"http://host?q", "http://host:80", "/?q"},
      {"http://[::1]:9000/x", "http://[::1]:9000", "/x"},
      {"http://[::1]/x", "http://[::1]:80", "/x"},
  };
  for (const Good& c : cases) {
    std::string why;
    auto u = ParseWebUrl(c.text, &why);
    // u is dereferenced below, so a refused text has to end the test here.
    ASSERT_TRUE(u) << c.text << ": " << why;
    EXPECT_EQ(u->Origin(), c.origin) << c.text;
    EXPECT_EQ(u->target, c.target) << c.text;
  }
}

TEST(WebUrl, RefusesEverythingElse) {
  const char* bad[] = {
      "",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ftp://example.com/",
      "example.com/page",
      "//example.com/page",
      "http://",
      "http:///path",
      "http://exa mple.com/",
      "http://example.com/a b",
      "http://example.com/\n",
      "http://user:pw@example.com/",
      "http://example.com:0/",
      "http://example.com:65536/",
      "http://example.com:80x/",
      "http://example.com:/",
      "http://-bad.com/",
      "http://bad_host/",
      "http://[::1/",
  };
  for (const char* b : bad) {
    // Fresh for each text, so a reason left by an earlier refusal cannot pass the check below.
    std::string why;
    EXPECT_FALSE(ParseWebUrl(b, &why)) << b;
    EXPECT_FALSE(why.empty()) << b;
  }
}

TEST(UrlEscape, KeepsUnreservedAndEncodesTheRest) {
  EXPECT_EQ(UrlEscape("anna"), "anna");
  EXPECT_EQ(UrlEscape("A-z_0.9~"), "A-z_0.9~");
  EXPECT_EQ(UrlEscape("bo b/|?&"), "bo%20b%2F%7C%3F%26");
  EXPECT_EQ(UrlEscape("\xC3\xA9"), "%C3%A9");  // UTF-8 bytes one by one
}

}  // namespace
}  // namespace bv
