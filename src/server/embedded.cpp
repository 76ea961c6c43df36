/*
 * Runs a RoomServer on its own thread behind the net::EmbeddedServer interface and hands the
 * network client the function that starts one. Start calls the server's own Start on the caller's
 * thread, so a failure comes back directly and no thread is made.
 */
#include "server/embedded.h"

#include <atomic>
#include <thread>

#include "platform/net/client.h"
#include "server/room_server.h"

namespace bv::server {
namespace {

class ThreadServer : public net::EmbeddedServer {
 public:
  explicit ThreadServer(ServerConfig cfg) : server_(std::move(cfg)) {}
  ~ThreadServer() override {
    // The flag must be set before the join, as Run is given it to know when to end. The join must
    // finish before server_ and stop_ are destroyed, because the thread uses both.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Start(std::string* error) {
    if (!server_.Start(error)) return false;
    thread_ = std::thread([this] { server_.Run(stop_); });
    return true;
  }
  uint16_t port() const override { return server_.port(); }

 private:
  RoomServer server_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<net::EmbeddedServer> StartEmbeddedServer(uint16_t port, std::string* error) {
  ServerConfig cfg;
  cfg.bind = "127.0.0.1";
  cfg.port = port;
  cfg.maxUsers = 64;
  cfg.maxRooms = 32;
  cfg.logLevel = "warn";
  auto s = std::make_unique<ThreadServer>(cfg);
  if (!s->Start(error)) return nullptr;
  return s;
}

void InstallEmbeddedServer(Engine& engine) {
  NetworkClient::Of(engine).SetEmbeddedServerFactory(&StartEmbeddedServer);
}

}  // namespace bv::server
