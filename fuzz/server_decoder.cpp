// Feeds arbitrary payloads to the room server as if one client had sent them: the decoder, the
// checks and the room logic behind them must survive anything.
#include <cstddef>
#include <cstdint>

#include "server/room_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bv::server::RoomServer* server = [] {
    bv::server::ServerConfig cfg;
    cfg.logLevel = "off";
    cfg.maxRooms = 64;
    return new bv::server::RoomServer(cfg);  // never bound: no socket, no peers
  }();
  server->HandlePayloadForTest(data, size);
  return 0;
}
