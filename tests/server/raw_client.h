// Server tests: a bare client says hello and waits for the welcome.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "../support/raw_peer.h"
#include "server/room_server.h"

namespace bv::server {

// A server on a 127.0.0.1 port the OS picks, quiet, for tests that run its passes themselves.
inline ServerConfig PolledLoopbackConfig() {
  ServerConfig cfg;
  cfg.bind = "127.0.0.1";
  cfg.port = 0;
  cfg.logLevel = "off";
  return cfg;
}

// poll runs the server's pass when the test drives it (empty for a server on its own thread).
inline bool Welcomed(uint16_t port, const std::function<void()>& poll) {
  test::RawPeer peer("127.0.0.1:" + std::to_string(port));
  bool said = false;
  for (int i = 0; i < 500 && !peer.Find<net::Welcome>(); ++i) {
    poll();
    peer.Poll(1);
    if (peer.connected() && !said) {
      peer.Send(net::Hello{net::kProtocolVersion, "test", "batch"});
      said = true;
    }
  }
  return peer.Find<net::Welcome>() != nullptr;
}

}  // namespace bv::server
