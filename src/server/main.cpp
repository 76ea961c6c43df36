// brawlvane-server: the dedicated room server.
#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "server/room_server.h"
#include "server/web_counter.h"

namespace {
std::atomic<bool> g_stop{false};  // the one thing a signal handler may touch
extern "C" void OnSignal(int) { g_stop = true; }
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Brawlvane room server"};
  bv::server::ServerConfig cfg;
  app.set_config("--config", "", "Read options from a TOML/INI file");
  app.add_option("--bind", cfg.bind, "Address to listen on")->capture_default_str();
  app.add_option("--port", cfg.port, "UDP port")->capture_default_str();
  app.add_option("--max-users", cfg.maxUsers, "Maximum concurrent users")
      ->capture_default_str()
      ->check(CLI::Range(1, 4000));
  app.add_option("--max-rooms", cfg.maxRooms, "Maximum rooms")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--http-port", cfg.httpPort, "Port of the web endpoints (0: off)")->capture_default_str();
  app.add_option("--log-level", cfg.logLevel, "trace, debug, info, warn, error")
      ->capture_default_str()
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}));
  app.add_option("--rate-limit", cfg.messagesPerSecond, "Messages per second a client may send")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--batch-ms", cfg.batchMs, "Longest a relay waits to share a datagram (0: none)")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 50.0));
  CLI11_PARSE(app, argc, argv);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  bv::server::RoomServer server(cfg);
  std::string err;
  if (!server.Start(&err)) {
    std::fprintf(stderr, "brawlvane-server: %s\n", err.c_str());
    return 1;
  }
  bv::server::WebCounter web;
  if (cfg.httpPort != 0) {
    if (!web.Start(cfg.bind, cfg.httpPort, &err)) {
      std::fprintf(stderr, "brawlvane-server: %s\n", err.c_str());
      return 1;
    }
    server.log().info("web endpoint {} on HTTP port {}", bv::server::WebCounter::kPage, web.port());
  }
  server.Run(g_stop);
  server.log().info("stopping");
  return 0;
}
