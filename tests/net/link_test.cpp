/*
 * Checks the client's end of a connection: how an address is split into host and port, how call
 * names are swapped for small numbers in each direction, and how a live link goes up and down. The
 * first three tests need no network. The last one runs a loopback server and moves everything by
 * calling Service repeatedly, which passes events to a handler that collects messages and notes
 * the disconnect.
 */
#include "platform/net/link.h"

#include <gtest/gtest.h>

#include "../support/loopback_server.h"

namespace bv::net {
namespace {

TEST(Link, ParsesAddressesAndRefusesBadPorts) {
  struct Case {
    const char* address;
    bool ok;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"127.0.0.1:9000", true, "127.0.0.1", 9000},
      {"example.org", true, "example.org", kDefaultPort},
      {"localhost:65535", true, "localhost", 65535},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:abc", false, "", 0},
      {"host:", false, "", 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.address);
    std::string host, err;
    uint16_t port = 0;
    ASSERT_EQ(Link::ParseAddress(c.address, host, port, &err), c.ok);
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    } else {
      // The error has to quote the address as given, so a user can see which one was refused.
      EXPECT_NE(err.find(c.address), std::string::npos) << err;
    }
  }
}

TEST(Link, OutgoingNamesAreNumberedInOrderOfFirstUseUntilTheTableIsFull) {
  OutgoingNames names(2);
  auto a = names.Of("Jump");
  auto b = names.Of("Fire");
  EXPECT_EQ(a.id, 1u);
  EXPECT_TRUE(a.fresh);
  EXPECT_EQ(b.id, 2u);
  auto again = names.Of("Jump");
  EXPECT_EQ(again.id, 1u);
  EXPECT_FALSE(again.fresh);
  EXPECT_EQ(names.Of("Duck").id, 0u);  // full: nothing to send it under
  // A full table turns away new names only; those already numbered keep their ids.
  EXPECT_EQ(names.Of("Fire").id, 2u);
  names.Clear();  // a new link starts from 1
  EXPECT_TRUE(names.Of("Fire").fresh);
  EXPECT_EQ(names.Of("Fire").id, 1u);
}

TEST(Link, IncomingNamesStopAtTheLimitButKnownIdsMayBeRedefined) {
  IncomingNames names(2);
  EXPECT_TRUE(names.Define(5, "Jump"));
  EXPECT_TRUE(names.Define(9, "Fire"));
  EXPECT_FALSE(names.Define(11, "Duck"));
  EXPECT_EQ(names.Find(11), nullptr);
  // Redefining id 5 replaces its name without using a slot, so it works at the limit of two and
  // the size stays 2.
  EXPECT_TRUE(names.Define(5, "Hop"));
  ASSERT_NE(names.Find(5), nullptr);
  EXPECT_EQ(*names.Find(5), "Hop");
  EXPECT_EQ(names.size(), 2u);
}

TEST(Link, TalksToTheServerAndHearsItGo) {
  auto server = test::LoopbackServer::Start();
  ASSERT_NE(server, nullptr);
  Link link;
  std::string err;
  ASSERT_TRUE(link.Connect(server->address(), {.timeoutMs = 2000}, &err)) << err;
  std::vector<Message> got;
  bool disconnected = false;
  auto on = [&](LinkEvent& e) {
    EXPECT_TRUE(e.error.empty()) << e.error;
    if (e.kind == LinkEvent::Kind::Disconnected) disconnected = true;
    for (auto& m : e.messages) got.push_back(std::move(m));
  };
  // A successful Connect does not yet mean the link is up; that takes Service calls, here at most
  // 500.
  for (int i = 0; i < 500 && !link.up(); ++i) link.Service(5, on);
  ASSERT_TRUE(link.up());
  Writer w;
  // The hello goes ahead of the request in the same writer. The writer is sent again unchanged
  // further down, which is what delivers the second hello.
  w.Add(Hello{kProtocolVersion, "link-test", "me"});
  w.Add(StatsRequest{});
  link.Send(w, kReliableChannel);
  link.Flush();
  auto has = [&](size_t kind) {
    for (auto& m : got)
      if (m.index() == kind) return true;
    return false;
  };
  for (int i = 0; i < 500 && !has(Writer::KindOf<Stats>()); ++i) link.Service(5, on);
  EXPECT_TRUE(has(Writer::KindOf<Welcome>()));
  EXPECT_TRUE(has(Writer::KindOf<Stats>()));
  EXPECT_GT(link.traffic().receivedDatagrams, 0u);
  // A second hello gets this link dropped by the server.
  link.Send(w, kReliableChannel);
  // The handler also expects an empty error on each event, so being dropped must arrive as a plain
  // Disconnected event.
  for (int i = 0; i < 500 && !disconnected; ++i) link.Service(5, on);
  EXPECT_TRUE(disconnected);
  EXPECT_FALSE(link.up());
}

}  // namespace
}  // namespace bv::net
