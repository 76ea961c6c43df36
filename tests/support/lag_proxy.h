// A UDP relay between game clients and a room server on loopback that makes the link worse: each
// datagram waits a delay with jitter, some are dropped, some are held back behind later ones. The
// kernel here has no netem, so this is how tests see a phone network.
//
//   LagProxy::Options o;
//   o.up = o.down = {.delayMs = 50, .jitterMs = 10, .loss = 0.02};  // 100 ms round trip, ±20 ms
//   o.clock = &clock;                                                // game time, advanced per frame
//   auto proxy = LagProxy::Start(server->port(), o, &err);
//   net.settings().server = proxy->address();
//
// With a clock the delays count in the clock's time (the test's frames), so a test that runs its
// frames faster than real time still sees the link as the game would; without one, in real time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace bv::test {

// Time the test advances by hand (one frame per round), readable from the relay's thread.
class ManualClock {
 public:
  void Advance(double seconds) { micros_ += static_cast<int64_t>(seconds * 1e6); }
  double Millis() const { return static_cast<double>(micros_.load()) / 1000.0; }

 private:
  std::atomic<int64_t> micros_{0};
};

// How one direction of the link behaves.
struct LinkShape {
  double delayMs = 0;   // one way
  double jitterMs = 0;  // each datagram waits delayMs plus a uniform draw in [-jitterMs, +jitterMs]
  double loss = 0;      // chance a datagram is dropped
  double reorder = 0;   // chance a datagram is held back one more delayMs behind the ones after it
};

struct LagProxyStats {
  uint64_t relayed = 0, dropped = 0, heldBack = 0;
};

class LagProxy {
 public:
  struct Options {
    LinkShape up;    // client to server
    LinkShape down;  // server to client
    uint32_t seed = 1;
    const ManualClock* clock = nullptr;  // null: real time
  };

  // Null (with the reason) when a socket cannot be made.
  static std::unique_ptr<LagProxy> Start(uint16_t serverPort, Options options, std::string* error = nullptr) {
    std::unique_ptr<LagProxy> p(new LagProxy(serverPort, options));
    if (!p->Open(error)) return nullptr;
    p->thread_ = std::thread([raw = p.get()] { raw->Run(); });
    return p;
  }
  ~LagProxy() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& [_, c] : clients_) ::close(c.fd);
    if (listen_ >= 0) ::close(listen_);
  }
  LagProxy(const LagProxy&) = delete;
  LagProxy& operator=(const LagProxy&) = delete;

  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Changes the link for datagrams from now on.
  void SetShape(LinkShape up, LinkShape down) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_.up = up;
    options_.down = down;
  }
  LagProxyStats stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
  }

 private:
  struct Datagram {
    double due = 0;
    uint64_t order = 0;
    int fd = -1;  // socket to send from
    sockaddr_in to{};
    std::vector<uint8_t> bytes;
  };
  struct Client {
    int fd = -1;  // this client's own socket towards the server
    sockaddr_in from{};
  };

  LagProxy(uint16_t serverPort, Options options) : options_(options), rng_(options.seed) {
    server_.sin_family = AF_INET;
    server_.sin_port = htons(serverPort);
    server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }

  static int LoopbackSocket(uint16_t* port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ::close(fd);
      return -1;
    }
    if (port) *port = ntohs(a.sin_port);
    return fd;
  }

  bool Open(std::string* error) {
    listen_ = LoopbackSocket(&port_);
    if (listen_ < 0 && error) *error = std::string("lag proxy: no socket: ") + std::strerror(errno);
    return listen_ >= 0;
  }

  double Now() const {
    if (options_.clock) return options_.clock->Millis();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  static uint64_t Key(const sockaddr_in& a) { return (uint64_t{a.sin_addr.s_addr} << 16) | a.sin_port; }

  // Decides what happens to one datagram and queues it.
  void Enqueue(const LinkShape& shape, int fd, const sockaddr_in& to, const uint8_t* data, size_t size) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::lock_guard<std::mutex> lock(mutex_);
    if (unit(rng_) < shape.loss) {
      ++stats_.dropped;
      return;
    }
    double wait = shape.delayMs + (2 * unit(rng_) - 1) * shape.jitterMs;
    if (unit(rng_) < shape.reorder) {
      wait += shape.delayMs;
      ++stats_.heldBack;
    }
    Datagram d;
    d.due = Now() + std::max(0.0, wait);
    d.order = order_++;
    d.fd = fd;
    d.to = to;
    d.bytes.assign(data, data + size);
    queue_.push_back(std::move(d));
  }

  void SendDue() {
    const double now = Now();
    std::vector<Datagram> due;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t i = 0; i < queue_.size();) {
        if (queue_[i].due <= now) {
          due.push_back(std::move(queue_[i]));
          queue_[i] = std::move(queue_.back());
          queue_.pop_back();
        } else {
          ++i;
        }
      }
      stats_.relayed += due.size();
    }
    std::sort(due.begin(), due.end(), [](const Datagram& a, const Datagram& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& d : due)
      ::sendto(d.fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to),
               sizeof d.to);
  }

  void Run() {
    std::vector<uint8_t> buf(65536);
    while (!stop_) {
      std::vector<pollfd> fds{{listen_, POLLIN, 0}};
      std::vector<uint64_t> keys{0};
      for (auto& [k, c] : clients_) {
        fds.push_back({c.fd, POLLIN, 0});
        keys.push_back(k);
      }
      ::poll(fds.data(), fds.size(), 1);
      if (fds[0].revents & POLLIN) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(listen_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n >= 0) {
          auto it = clients_.find(Key(from));
          if (it == clients_.end()) {
            Client c;
            c.fd = LoopbackSocket(nullptr);
            c.from = from;
            if (c.fd >= 0) it = clients_.emplace(Key(from), c).first;
          }
          if (it != clients_.end()) {
            LinkShape up;
            {
              std::lock_guard<std::mutex> lock(mutex_);
              up = options_.up;
            }
            Enqueue(up, it->second.fd, server_, buf.data(), static_cast<size_t>(n));
          }
        }
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        const Client& c = clients_[keys[i]];
        ssize_t n = ::recv(c.fd, buf.data(), buf.size(), 0);
        if (n < 0) continue;
        LinkShape down;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          down = options_.down;
        }
        Enqueue(down, listen_, c.from, buf.data(), static_cast<size_t>(n));
      }
      SendDue();
    }
  }

  Options options_;
  sockaddr_in server_{};
  int listen_ = -1;
  uint16_t port_ = 0;
  std::map<uint64_t, Client> clients_;  // relay thread only
  mutable std::mutex mutex_;
  std::mt19937 rng_;
  std::vector<Datagram> queue_;
  uint64_t order_ = 0;
  LagProxyStats stats_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace bv::test
