// Asks a room server how busy it is without joining it: one short link, one question (players
// online and rooms for a game version), the round trip of that question, then goodbye.
//
//   net::ServerProbe probe;
//   probe.Start("play.example.org:24170", BV_VERSION, 1500);
//   ... every frame: if (probe.Poll()) use(probe.result());
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/net/link.h"

namespace bv::net {

class ServerProbe {
 public:
  struct Result {
    bool answered = false;
    int playersOnline = 0;
    int rooms = 0;
    uint32_t roundTripMs = 0;
    std::string error;  // why there is no answer
  };

  // False (with result().error) when the address is bad or no socket opens.
  bool Start(const std::string& address, const std::string& gameVersion, uint32_t timeoutMs);
  // Reads the socket without waiting. True once there is a result (an answer or why not).
  bool Poll();
  bool running() const { return running_; }
  const Result& result() const { return result_; }

 private:
  void Finish(std::string error);

  using Clock = std::chrono::steady_clock;
  Link link_;
  std::string version_;
  Clock::time_point asked_, deadline_;
  bool running_ = false;
  Result result_;
};

}  // namespace bv::net
