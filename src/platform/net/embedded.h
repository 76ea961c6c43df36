// The built-in server the game starts inside itself when no server is configured and none answers
// on loopback. The platform only knows this interface; the server library provides the factory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bv::net {

class EmbeddedServer {
 public:
  virtual ~EmbeddedServer() = default;
  virtual uint16_t port() const = 0;
};

// Starts a server on 127.0.0.1:port on its own thread; null (with the reason) when it cannot bind.
using EmbeddedServerFactory =
    std::function<std::unique_ptr<EmbeddedServer>(uint16_t port, std::string* error)>;

}  // namespace bv::net
