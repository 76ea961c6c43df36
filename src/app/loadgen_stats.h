// The load generator's own connections to every host it measures: each asks its host for its
// counters. They say hello as soon as they connect, so a set that fills up later still answers
// them, and they are all kept answered together (a probe left unserviced while another waits is
// timed out by its host).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/link.h"
#include "platform/net/protocol.h"

namespace loadgen {

namespace net = bv::net;
using Clock = std::chrono::steady_clock;

class StatsProbes {
 public:
  // Connects to the host; a host added twice is asked once.
  void Add(const std::string& host) {
    for (auto& p : probes_)
      if (p->host == host) return;
    auto p = std::make_unique<Probe>();
    p->host = host;
    p->link.Connect(host, {.validate = false}, nullptr);
    probes_.push_back(std::move(p));
  }
  std::vector<std::string> hosts() const {
    std::vector<std::string> out;
    for (auto& p : probes_) out.push_back(p->host);
    return out;
  }
  // Answers every connection once, without waiting.
  void Pump() {
    for (auto& p : probes_) Service(*p, 0);
  }
  // Keeps the connections answered for this long.
  void Idle(double seconds) {
    auto until = Clock::now() + ToClock(seconds);
    while (Clock::now() < until) Wait(20);
  }
  // Waits (bounded) until every probe has said hello or failed.
  void WaitWelcomed(int timeoutMs = 5000) {
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pending = [&] {
      for (auto& p : probes_)
        if (!p->down && !p->welcomed) return true;
      return false;
    };
    while (Clock::now() < until && pending()) Wait(5);
  }
  // Every host's counters, in the order added; have[i] false where host i did not answer in time
  // (or refused the probe).
  void Get(std::vector<net::Stats>& out, std::vector<bool>& have, int timeoutMs = 5000) {
    out.assign(probes_.size(), {});
    have.assign(probes_.size(), false);
    for (auto& p : probes_) p->asked = p->answered = false;
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      bool pending = false;
      for (auto& p : probes_) {
        if (p->welcomed && !p->asked && p->link.up()) {
          net::Writer w;
          w.Add(net::StatsRequest{});
          p->link.Send(w, net::kReliableChannel);
          p->link.Flush();
          p->asked = true;
        }
        pending |= !p->answered && !p->down;
      }
      if (!pending || Clock::now() >= until) break;
      Wait(5);
    }
    for (size_t i = 0; i < probes_.size(); ++i)
      if (probes_[i]->answered) out[i] = probes_[i]->stats, have[i] = true;
  }
  // Per host, whether it answered both times; says on stderr why not for each that did not
  // (`tail` ends the line).
  std::vector<bool> BothAnswered(const std::vector<bool>& before, const std::vector<bool>& after,
                                 const char* tail = "") const {
    std::vector<bool> both(probes_.size(), false);
    for (size_t i = 0; i < probes_.size(); ++i) {
      both[i] = i < before.size() && i < after.size() && before[i] && after[i];
      if (!both[i])
        std::fprintf(stderr, "loadgen: host %s did not report its counters (%s)%s\n",
                     probes_[i]->host.c_str(), WhyNot(i).c_str(), tail);
    }
    return both;
  }
  // Why the host did not answer ("" when it did).
  std::string WhyNot(size_t i) const {
    const Probe& p = *probes_.at(i);
    if (p.answered) return "";
    if (!p.refusal.empty()) return "refused the probe: " + p.refusal;
    return p.down ? "the connection went down" : "no answer in time";
  }

 private:
  struct Probe {
    std::string host;
    net::Link link;
    bool welcomed = false, down = false, asked = false, answered = false;
    std::string refusal;
    net::Stats stats;
  };
  static Clock::duration ToClock(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  void Wait(int ms) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 2)));
  }
  void Service(Probe& p, int waitMs) {
    if (p.down) return;
    p.link.Service(waitMs, [&](net::LinkEvent& e) {
      switch (e.kind) {
        case net::LinkEvent::Kind::Connected: {
          net::Writer w;
          w.Add(net::Hello{net::kProtocolVersion, "loadgen-stats", "stats"});
          p.link.Send(w, net::kReliableChannel);
          p.link.Flush();
          break;
        }
        case net::LinkEvent::Kind::Disconnected:
          p.down = true;
          break;
        case net::LinkEvent::Kind::Received:
          for (auto& m : e.messages) {
            if (std::holds_alternative<net::Welcome>(m)) p.welcomed = true;
            if (auto* r = std::get_if<net::Refused>(&m)) p.refusal = r->text;
            if (auto* s = std::get_if<net::Stats>(&m); s && p.asked && !p.answered)
              p.stats = *s, p.answered = true;
          }
          break;
      }
    });
  }

  std::vector<std::unique_ptr<Probe>> probes_;
};

}  // namespace loadgen
