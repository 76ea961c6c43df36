// A real room server on loopback for tests that run several engines in one process, and the loop
// that steps those engines until something holds. Waits are bounded by frames, never by the clock:
// the real time between rounds only gives the server's thread a chance to relay.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/core/engine.h"
#include "server/room_server.h"

namespace bv::test {

// A room server on a 127.0.0.1 port the OS picks, polled on its own thread until destroyed.
class LoopbackServer {
 public:
  // Null (with the reason) when it cannot bind. Where it binds and its logging are fixed here; the
  // port is one the OS picks unless given (a server started again where it was).
  static std::unique_ptr<LoopbackServer> Start(server::ServerConfig cfg = {}, std::string* error = nullptr,
                                               uint16_t port = 0) {
    cfg.bind = "127.0.0.1";
    cfg.port = port;
    cfg.logLevel = "off";
    std::unique_ptr<LoopbackServer> s(new LoopbackServer(std::move(cfg)));
    std::string err;
    if (!s->server_.Start(&err)) {
      if (error) *error = "room server did not start on loopback: " + err;
      return nullptr;
    }
    s->thread_ = std::thread([raw = s.get()] { raw->server_.Run(raw->stop_); });
    return s;
  }
  ~LoopbackServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return server_.port(); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port()); }

 private:
  explicit LoopbackServer(server::ServerConfig cfg) : server_(std::move(cfg)) {}

  server::RoomServer server_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs one frame (1/60 s of game time) on every engine of a set of clients per round.
class FramePump {
 public:
  static constexpr float kFrame = 1.0f / 60;

  explicit FramePump(std::function<void()> frame) : frame_(std::move(frame)) {}

  // Over a container of clients that each hold `engine` (a unique_ptr), by value or by pointer.
  template <class Clients>
  static FramePump Over(Clients& clients) {
    return FramePump([&clients] {
      for (auto& c : clients) {
        if constexpr (requires { c->engine; })
          c->engine->Frame(kFrame);
        else
          c.engine->Frame(kFrame);
      }
    });
  }

  // Rounds until done() holds, at most maxFrames of them, with pause of real time after each.
  ::testing::AssertionResult Until(const std::function<bool()>& done, int maxFrames,
                                   std::chrono::microseconds pause) const {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return ::testing::AssertionSuccess() << "held after " << i << " frames";
      Round(pause);
    }
    if (done()) return ::testing::AssertionSuccess() << "held after " << maxFrames << " frames";
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return ::testing::AssertionFailure()
           << "still false after " << maxFrames << " frames, " << ms.count() << " ms of real time";
  }
  // n rounds, with pause of real time after each.
  void Rounds(int n, std::chrono::microseconds pause = {}) const {
    for (int i = 0; i < n; ++i) Round(pause);
  }

 private:
  void Round(std::chrono::microseconds pause) const {
    frame_();
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }

  std::function<void()> frame_;
};

}  // namespace bv::test
