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

namespace bv::server {
namespace {

struct UdpSocket {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  ENetAddress address{};
  UdpSocket() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    address.host = a.sin_addr.s_addr;
    address.port = ntohs(a.sin_port);
  }
  ~UdpSocket() { close(fd); }
  std::vector<std::string> Drain() const {
    std::vector<std::string> got;
    char buf[2048];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) >= 0;) got.emplace_back(buf, static_cast<size_t>(n));
    return got;
  }
  std::vector<std::string> WaitFor(size_t count) const {
    std::vector<std::string> got;
    for (int i = 0; i < 200 && got.size() < count; ++i) {
      auto more = Drain();
      got.insert(got.end(), more.begin(), more.end());
      if (got.size() < count) usleep(1000);
    }
    return got;
  }
};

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
    EXPECT_EQ(receiver.WaitFor(1), std::vector<std::string>{"direct"});
    EXPECT_TRUE(receiver.Drain().empty());
  }
  EXPECT_EQ(receiver.WaitFor(2), (std::vector<std::string>{"hello", "second"}));
  EXPECT_EQ(SendBatch::batchedTotal() - before, 2u);
  // Outside a batch a send leaves at once.
  EXPECT_EQ(SendPieces(sender, receiver, "now", ""), 3);
  EXPECT_EQ(receiver.WaitFor(1), std::vector<std::string>{"now"});
}

TEST(SendBatch, TheServerRepliesThroughBatches) {
  enet_initialize();
  ServerConfig cfg;
  cfg.bind = "127.0.0.1";
  cfg.port = 0;
  cfg.logLevel = "off";
  RoomServer server(cfg);
  ASSERT_TRUE(server.Start(nullptr));
  uint64_t before = SendBatch::batchedTotal();
  EXPECT_TRUE(Welcomed(server.port(), [&] { server.Poll(1); }));
  EXPECT_GT(SendBatch::batchedTotal(), before);
}

}  // namespace
}  // namespace bv::server
