/*
 * Checks that datagrams sent through ENet while a SendBatch::Scope is open stay queued until the
 * scope closes, then arrive complete and in order. Sends from another socket, or with no scope
 * open, go out directly. The last test looks for the same batching in a running server.
 */
#include "server/send_batch.h"

#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/net/protocol.h"
#include "raw_client.h"
#include "server/room_server.h"
#include "udp_socket.h"

namespace bv::server {
namespace {

// Sends two pieces as one datagram and returns the byte count. The strings end with this call, so
// a queued datagram has to hold its own copy of the bytes.
int SendPieces(const UdpSocket& from, const UdpSocket& to, std::string a, std::string b) {
  ENetBuffer pieces[2] = {{a.data(), a.size()}, {b.data(), b.size()}};
  return enet_socket_send(from.fd, &to.address, pieces, 2);
}

TEST(SendBatch, QueuedDatagramsLeaveWholeAndInOrderWhenTheBatchCloses) {
  UdpSocket sender, other, receiver;
  uint64_t before = SendBatch::batchedTotal();
  SendBatch batch(sender.fd);
  {
    SendBatch::Scope open(batch);
    EXPECT_EQ(SendPieces(sender, receiver, "hel", "lo"), 5);
    EXPECT_EQ(SendPieces(sender, receiver, "", "second"), 6);
    // Another socket is not part of the batch.
    EXPECT_EQ(SendPieces(other, receiver, "direct", ""), 6);
    // Sent last but received alone, which shows that the two earlier datagrams are still held
    // back.
    EXPECT_EQ(receiver.WaitFor(1), std::vector<std::string>{"direct"});
    EXPECT_TRUE(receiver.Drain().empty());
  }
  EXPECT_EQ(receiver.WaitFor(2), (std::vector<std::string>{"hello", "second"}));
  // Only the two queued datagrams count; "direct" went past the batch.
  EXPECT_EQ(SendBatch::batchedTotal() - before, 2u);
  // Outside a batch a send leaves at once.
  EXPECT_EQ(SendPieces(sender, receiver, "now", ""), 3);
  EXPECT_EQ(receiver.WaitFor(1), std::vector<std::string>{"now"});
}

TEST(SendBatch, TheServerRepliesThroughBatches) {
  enet_initialize();
  RoomServer server(PolledLoopbackConfig());
  ASSERT_TRUE(server.Start(nullptr));
  uint64_t before = SendBatch::batchedTotal();
  EXPECT_TRUE(Welcomed(server.port(), [&] { server.Poll(1); }));
  EXPECT_GT(SendBatch::batchedTotal(), before);
}

}  // namespace
}  // namespace bv::server
