// The load generator's second connection: it asks a room server for its counters.
#pragma once

#include <chrono>
#include <string>

#include "platform/net/link.h"
#include "platform/net/protocol.h"

namespace loadgen {

namespace net = bv::net;
using Clock = std::chrono::steady_clock;

// A separate connection that asks the server for its counters.
class StatsProbe {
 public:
  explicit StatsProbe(const std::string& server) { link_.Connect(server, {.validate = false}, nullptr); }
  // Keeps the connection answered (an unserviced peer is timed out by the server).
  void Idle(double seconds) {
    auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < until) link_.Service(20, [](net::LinkEvent&) {});
  }
  // Answers the connection once, without waiting.
  void Pump() {
    link_.Service(0, [](net::LinkEvent&) {});
  }
  bool Get(net::Stats& out, int timeoutMs = 10000) {
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool asked = false, got = false;
    while (Clock::now() < until && !got) {
      if (link_.up() && !asked) {
        net::Writer w;
        if (!hello_) w.Add(net::Hello{net::kProtocolVersion, "loadgen-stats", "stats"});
        hello_ = true;
        w.Add(net::StatsRequest{});
        link_.Send(w, net::kReliableChannel);
        link_.Flush();
        asked = true;
      }
      link_.Service(5, [&](net::LinkEvent& e) {
        for (auto& m : e.messages)
          if (auto* s = std::get_if<net::Stats>(&m); s && !got) out = *s, got = true;
      });
    }
    return got;
  }

 private:
  net::Link link_;
  bool hello_ = false;
};

}  // namespace loadgen
