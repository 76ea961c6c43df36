#include "server/embedded.h"

#include <gtest/gtest.h>

#include <string>

#include "raw_client.h"

namespace bv::server {
namespace {

TEST(EmbeddedServer, ServesOnItsOwnThreadUntilDestroyed) {
  std::string err;
  auto server = StartEmbeddedServer(0, &err);
  ASSERT_TRUE(server) << err;
  ASSERT_NE(server->port(), 0);
  EXPECT_TRUE(Welcomed(server->port(), [] {}));
  uint16_t port = server->port();
  server.reset();
  // The port is free again: a second one can take it.
  auto again = StartEmbeddedServer(port, &err);
  EXPECT_TRUE(again) << err;
}

}  // namespace
}  // namespace bv::server
