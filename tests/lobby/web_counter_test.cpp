/*
 * Runs the counter as a real HTTP server on loopback and checks its answers, its count and its
 * refusal of a port in use.
 */
#include "server/web_counter.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace bv::server {
namespace {

TEST(WebCounter, CountsTheOnlinePageAndNothingElse) {
  WebCounter web;
  std::string err;
  // Port 0 lets the system pick a free one, which port() then reports.
  ASSERT_TRUE(web.Start("127.0.0.1", 0, &err)) << err;
  httplib::Client http("127.0.0.1", web.port());
  http.set_connection_timeout(2);
  const struct {
    const char* path;
    int status;
  } cases[] = {{"/bingung/stickman.php", 200},
               {"/bingung/stickman.php?x=1", 200},
               {"/", 404},
               {"/bingung/other.php", 404},
               {"/bingung/stickman.php/../x", 404}};
  for (auto& c : cases) {
    auto res = http.Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
  }
  // Only the two rows answered with 200 count; a query string does not make it another page.
  EXPECT_EQ(web.requests(), 2u);
  web.Stop();
  // After Stop there is no response at all, not an error status.
  EXPECT_FALSE(http.Get("/bingung/stickman.php"));
}

TEST(WebCounter, TakenPortIsRefusedWithAReason) {
  WebCounter first, second;
  std::string err;
  ASSERT_TRUE(first.Start("127.0.0.1", 0, &err)) << err;
  EXPECT_FALSE(second.Start("127.0.0.1", first.port(), &err));
  EXPECT_NE(err.find("cannot listen"), std::string::npos);
}

}  // namespace
}  // namespace bv::server
