// Runs the room server on its own thread inside the game process.
#pragma once

#include <memory>
#include <string>

#include "platform/net/embedded.h"

namespace bv {
class Engine;
}

namespace bv::server {

// Binds 127.0.0.1:port (loopback only: it serves copies of the game on this machine).
std::unique_ptr<net::EmbeddedServer> StartEmbeddedServer(uint16_t port, std::string* error);

// Lets the engine's network client start the built-in server when it needs one.
void InstallEmbeddedServer(Engine& engine);

}  // namespace bv::server
