// The server's web endpoint: answers the online-counter page "bingung/stickman.php" on its HTTP
// port and counts the requests, with any routes added before it starts. Runs on its own thread;
// every other path is 404.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace bv::server {

class WebCounter {
 public:
  WebCounter();
  ~WebCounter();  // stops
  WebCounter(const WebCounter&) = delete;
  WebCounter& operator=(const WebCounter&) = delete;

  // More routes on the same port (the leaderboard); set before Start.
  void AddRoutes(std::function<void(httplib::Server&)> add) { extraRoutes_ = std::move(add); }
  // Binds and starts serving; port 0 picks a free one. False (with the reason) when it cannot bind.
  bool Start(const std::string& bind, uint16_t port, std::string* error);
  void Stop();
  uint16_t port() const { return port_; }
  // Requests of the counter page since the start.
  uint64_t requests() const { return requests_.load(); }

  static constexpr const char* kPage = "/bingung/stickman.php";

 private:
  std::function<void(httplib::Server&)> extraRoutes_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  std::atomic<uint64_t> requests_{0};
  uint16_t port_ = 0;
};

}  // namespace bv::server
