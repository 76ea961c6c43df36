// A plain UDP socket on a free loopback port, for tests that talk to the server's socket layer
// below ENet.
#pragma once

#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace bv::server {

// Binds a non-blocking UDP socket to loopback on construction and records where it landed, so two
// instances can exchange datagrams by passing one to the other's SendTo. Arrivals stay in the
// kernel's queue until Drain empties it, and WaitFor repeats Drain until a wanted number is in.
// The object owns its descriptor and closes it on destruction, so copying is deleted to avoid a
// double close.
struct UdpSocket {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  ENetAddress address{};
  UdpSocket() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    // The port was left at zero, so the kernel chose one and it has to be read back here.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    address.host = a.sin_addr.s_addr;
    address.port = ntohs(a.sin_port);
  }
  ~UdpSocket() { close(fd); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  void SendTo(const UdpSocket& to, const std::string& bytes) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = to.address.host;
    a.sin_port = htons(to.address.port);
    ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
              static_cast<ssize_t>(bytes.size()));
  }
  // Until the kernel has every datagram sent so far queued (bounded).
  void WaitReadable() const {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 1000);
  }
  std::vector<std::string> Drain() const {
    std::vector<std::string> got;
    char buf[2048];
    // An empty queue makes recv return -1 instead of blocking, which ends the loop; a zero-length
    // datagram returns 0 and is kept as an empty string.
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) >= 0;) got.emplace_back(buf, static_cast<size_t>(n));
    return got;
  }
  std::vector<std::string> WaitFor(size_t count) const {
    std::vector<std::string> got;
    // At most 200 rounds with 1 ms sleeps, so the result can hold fewer than `count` datagrams, or
    // more if extra ones were queued.
    for (int i = 0; i < 200 && got.size() < count; ++i) {
      auto more = Drain();
      got.insert(got.end(), more.begin(), more.end());
      if (got.size() < count) usleep(1000);
    }
    return got;
  }
};

}  // namespace bv::server
