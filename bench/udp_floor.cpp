// What one core can send over loopback UDP on this machine, before any game code: the floor under the
// room server's relay figures. Each datagram goes to one of 2,000 receiving sockets (one per client),
// drained by other threads, as the server's relays do.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 2000;
constexpr size_t kDatagram = 110;  // a typical relay: a few stream records
constexpr unsigned kPerCall = 256;

struct Receivers {
  std::vector<int> fds;
  std::vector<sockaddr_in> addrs;
  std::atomic<bool> stop{false};
  std::vector<std::thread> drains;
  Receivers() {
    for (int i = 0; i < kClients; ++i) {
      int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      socklen_t len = sizeof a;
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
      fds.push_back(fd);
      addrs.push_back(a);
    }
    for (int t = 0; t < 4; ++t)
      drains.emplace_back([this, t] {
        char buf[2048];
        while (!stop)
          for (size_t i = static_cast<size_t>(t); i < fds.size(); i += 4)
            while (recv(fds[i], buf, sizeof buf, 0) > 0) {
            }
      });
  }
  ~Receivers() {
    stop = true;
    for (auto& d : drains) d.join();
    for (int fd : fds) close(fd);
  }
};

void BM_SendToEach(benchmark::State& state) {
  Receivers r;
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  std::array<char, kDatagram> msg{};
  size_t i = 0;
  for (auto _ : state) {
    auto& a = r.addrs[i++ % r.addrs.size()];
    sendto(s, msg.data(), msg.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  close(s);
}
BENCHMARK(BM_SendToEach)->UseRealTime();

void BM_SendMmsg(benchmark::State& state) {
  Receivers r;
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  std::array<char, kDatagram> msg{};
  std::vector<iovec> iov(kPerCall, iovec{msg.data(), msg.size()});
  std::vector<mmsghdr> m(kPerCall);
  size_t i = 0;
  for (auto _ : state) {
    for (unsigned k = 0; k < kPerCall; ++k) {
      m[k] = mmsghdr{};
      m[k].msg_hdr.msg_name = &r.addrs[i++ % r.addrs.size()];
      m[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      m[k].msg_hdr.msg_iov = &iov[k];
      m[k].msg_hdr.msg_iovlen = 1;
    }
    sendmmsg(s, m.data(), kPerCall, 0);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPerCall);
  close(s);
}
BENCHMARK(BM_SendMmsg)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
