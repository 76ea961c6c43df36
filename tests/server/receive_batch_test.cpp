/*
 * Sends UDP datagrams between sockets and reads them back with ENet's own receive and wait calls
 * while a ReceiveBatch::Scope is open, so those calls are answered from the batch. The socket
 * tests queue their datagrams first and then open the scope, which lets one read pick up several.
 * The counters are running totals shared by all batches, so tests compare the difference from a
 * value taken beforehand. The last test checks that a whole server receives this way too.
 */
#include "server/receive_batch.h"

#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "raw_client.h"
#include "server/room_server.h"
#include "udp_socket.h"

namespace bv::server {
namespace {

// One datagram as the reader saw it. The sender's port is enough to tell the test's sockets apart.
struct Got {
  std::string bytes;
  uint16_t fromPort;
  bool operator==(const Got&) const = default;
  // GoogleTest finds this by argument lookup when a comparison fails. The bytes are cut to 16
  // because some datagrams are as long as ENet's largest packet.
  friend void PrintTo(const Got& g, std::ostream* os) {
    *os << '"' << g.bytes.substr(0, 16) << "\" (" << g.bytes.size() << " bytes) from " << g.fromPort;
  }
};

// Reads through ENet's receive as ENet does, with a buffer of ENet's size, until none is waiting.
std::vector<Got> ReadAll(const UdpSocket& s, int* result = nullptr) {
  std::vector<Got> got;
  std::vector<char> buf(ENET_PROTOCOL_MAXIMUM_MTU);
  // Bounded, so a receive that keeps returning data fails the test instead of hanging it.
  for (int i = 0; i < 1000; ++i) {
    ENetAddress from{};
    ENetBuffer b{buf.data(), buf.size()};
    int n = enet_socket_receive(s.fd, &from, &b, 1);
    // Stored before the loop ends, so the caller can tell 0, nothing waiting, from a negative
    // error.
    if (result) *result = n;
    if (n <= 0) break;
    got.push_back({std::string(buf.data(), static_cast<size_t>(n)), from.port});
  }
  return got;
}

TEST(ReceiveBatch, DatagramsKeepTheirBoundariesSendersAndOrder) {
  UdpSocket a, b, server;
  const std::string big(ENET_PROTOCOL_MAXIMUM_MTU, 'x');  // just fits
  std::vector<Got> sent = {{"one", a.address.port},
                           {"2", b.address.port},
                           {"three", a.address.port},
                           {big, b.address.port},
                           {"five", b.address.port}};
  // The expected list also drives the sends: each entry leaves from the socket whose port it
  // names.
  for (auto& g : sent) (g.fromPort == a.address.port ? a : b).SendTo(server, g.bytes);
  b.SendTo(server, "");  // would read as nothing waiting: skipped
  a.SendTo(server, "last");
  sent.push_back({"last", a.address.port});
  server.WaitReadable();
  uint64_t calls = ReceiveBatch::callsTotal(), received = ReceiveBatch::receivedTotal();
  ReceiveBatch batch(server.fd);
  ReceiveBatch::Scope open(batch);
  // Starts at 1 so that the 0 checked below must come from a receive.
  int last = 1;
  EXPECT_EQ(ReadAll(server, &last), sent);
  EXPECT_EQ(last, 0) << "nothing waiting reads as 0, as ENet's own receive";
  EXPECT_EQ(ReceiveBatch::receivedTotal() - received, sent.size() + 1);  // and the empty one
  // Seven datagrams were read, counting the empty one, so one call for each would have taken at
  // least seven; fewer than six proves that some calls returned several.
  EXPECT_LT(ReceiveBatch::callsTotal() - calls, sent.size()) << "read in batches";
}

// The middle datagram is one byte over the limit. ReadAll stops at the first result of 0 or below,
// so "after" is only seen if the drop is passed over inside the receive and not reported to the
// caller.
TEST(ReceiveBatch, ADatagramTooLargeForEnetIsDroppedAndTheOthersStillArrive) {
  UdpSocket client, server;
  client.SendTo(server, "before");
  client.SendTo(server, std::string(ENET_PROTOCOL_MAXIMUM_MTU + 1, 'x'));
  client.SendTo(server, "after");
  server.WaitReadable();
  uint64_t oversized = ReceiveBatch::oversizedTotal();
  ReceiveBatch batch(server.fd);
  ReceiveBatch::Scope open(batch);
  EXPECT_EQ(ReadAll(server),
            (std::vector<Got>{{"before", client.address.port}, {"after", client.address.port}}));
  EXPECT_EQ(ReceiveBatch::oversizedTotal() - oversized, 1u);
}

TEST(ReceiveBatch, ADatagramIsSpreadOverSeveralBuffers) {
  UdpSocket client, server;
  client.SendTo(server, "abcdefgh");
  server.WaitReadable();
  ReceiveBatch batch(server.fd);
  ReceiveBatch::Scope open(batch);
  char head[3], tail[16];
  // Eight bytes over buffers of 3 and 16: "abc" fills the first and "defgh" goes to the start of
  // the second.
  ENetBuffer bufs[2] = {{head, sizeof head}, {tail, sizeof tail}};
  ASSERT_EQ(enet_socket_receive(server.fd, nullptr, bufs, 2), 8);
  EXPECT_EQ(std::string(head, 3) + std::string(tail, 5), "abcdefgh");
}

TEST(ReceiveBatch, AWaitReturnsAtOnceWhileTheBatchHoldsDatagrams) {
  UdpSocket client, server;
  client.SendTo(server, "1");
  client.SendTo(server, "2");
  server.WaitReadable();
  ReceiveBatch batch(server.fd);
  ReceiveBatch::Scope open(batch);
  std::vector<char> buf(64);
  ENetBuffer b{buf.data(), buf.size()};
  ASSERT_EQ(enet_socket_receive(server.fd, nullptr, &b, 1), 1);
  ASSERT_TRUE(batch.holding()) << "both were read in one call";
  // The socket itself is empty now: only the batch knows the second datagram waits.
  enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
  // The zero timeout keeps the wait from blocking. A return of 0 only means the call worked; the
  // answer replaces the request in condition, which is why it is set again before the next wait.
  ASSERT_EQ(enet_socket_wait(server.fd, &condition, 0), 0);
  EXPECT_EQ(condition, static_cast<enet_uint32>(ENET_SOCKET_WAIT_RECEIVE));
  ASSERT_EQ(enet_socket_receive(server.fd, nullptr, &b, 1), 1);
  EXPECT_EQ(buf[0], '2');
  condition = ENET_SOCKET_WAIT_RECEIVE;
  ASSERT_EQ(enet_socket_wait(server.fd, &condition, 0), 0);
  EXPECT_EQ(condition, static_cast<enet_uint32>(ENET_SOCKET_WAIT_NONE));
}

TEST(ReceiveBatch, WhatTheBatchHoldsWhenItsScopeEndsComesFirstInTheNext) {
  UdpSocket client, server;
  client.SendTo(server, "first");
  client.SendTo(server, "second");
  server.WaitReadable();
  ReceiveBatch batch(server.fd);
  std::vector<char> buf(64);
  ENetBuffer b{buf.data(), buf.size()};
  {
    ReceiveBatch::Scope open(batch);
    ASSERT_EQ(enet_socket_receive(server.fd, nullptr, &b, 1), 5);
    ASSERT_TRUE(batch.holding());
  }
  // Sent while no scope is open and "second" is still in the batch, so the next scope has one
  // datagram held and one in the socket. Reading the socket first would swap them.
  client.SendTo(server, "third");
  server.WaitReadable();
  ReceiveBatch::Scope again(batch);
  EXPECT_EQ(ReadAll(server),
            (std::vector<Got>{{"second", client.address.port}, {"third", client.address.port}}));
}

TEST(ReceiveBatch, TheServerReadsThroughBatches) {
  enet_initialize();
  RoomServer server(PolledLoopbackConfig());
  ASSERT_TRUE(server.Start(nullptr));
  uint64_t before = ReceiveBatch::receivedTotal();
  // The server has no thread of its own here, so the client is only answered because each round of
  // its wait runs a server pass.
  EXPECT_TRUE(Welcomed(server.port(), [&] { server.Poll(1); }));
  EXPECT_GT(ReceiveBatch::receivedTotal(), before);
}

}  // namespace
}  // namespace bv::server
