// brawlvane-server: the dedicated room server.
#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "server/directory_codec.h"
#include "server/directory_sync.h"
#include "server/leaderboard.h"
#include "server/redis_store.h"
#include "server/room_server.h"
#include "server/shard_set.h"
#include "server/web_counter.h"

namespace {
// Lock-free on the usual platforms, so the handler can store to it without a lock; the loop at the
// end of main polls it.
std::atomic<bool> g_stop{false};  // the one thing a signal handler may touch
extern "C" void OnSignal(int) { g_stop = true; }
}  // namespace

// Runs in one pass: parse the options, check the directory settings, start the shards, then the
// optional directory sync, leaderboard and web endpoint, and wait for a signal. A failed step
// prints its reason to stderr and returns 1.
int main(int argc, char** argv) {
  CLI::App app{"Brawlvane room server"};
  bv::server::ServerConfig cfg;
  app.set_config("--config", "", "Read options from a TOML/INI file");
  // A misspelt key would otherwise leave its setting at the default without a word.
  app.allow_config_extras(CLI::config_extras_mode::error);
  // Each option writes straight into its field, so the value the field holds at this point is both
  // the default shown in the help and what stays when the option is not given.
  app.add_option("--bind", cfg.bind, "Address to listen on")->capture_default_str();
  app.add_option("--port", cfg.port, "UDP port")->capture_default_str();
  app.add_option("--max-users", cfg.maxUsers, "Maximum concurrent users")
      ->capture_default_str()
      ->check(CLI::Range(1, 4000));
  app.add_option("--max-rooms", cfg.maxRooms, "Maximum rooms per game version")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--http-port", cfg.httpPort, "Port of the web endpoints (0: off)")->capture_default_str();
  app.add_option("--log-level", cfg.logLevel, "trace, debug, info, warn, error")
      ->capture_default_str()
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}));
  app.add_option("--rate-limit", cfg.messagesPerSecond, "Messages per second a client may send")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  // Range includes both ends, so 0 passes the check and anything above 50 ms is refused while
  // parsing.
  app.add_option("--batch-ms", cfg.batchMs, "Longest a relay waits to share a datagram (0: none)")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 50.0));
  // Set before the option is added: capture_default_str records the value as it is at that moment,
  // so the help shows the number worked out for this machine.
  int shards = bv::server::ShardSet::DefaultShards();
  app.add_option("--shards", shards, "Room hosts, each on its own thread and port (port+1..port+N)")
      ->capture_default_str()
      ->check(CLI::Range(1, 64));
  app.add_option("--shard-capacity", cfg.capacity, "Users one shard takes before answering \"server full\"")
      ->capture_default_str()
      ->check(CLI::Range(1, 4000));
  app.add_option("--public-address", cfg.publicAddress,
                 "Host clients are sent to for a shard (empty: the one they reached the server at)");
  std::string directory;
  app.add_option("--directory", directory,
                 "Room directory shared with other servers, redis://HOST:PORT (needs --public-address)");
  bv::server::LeaderboardConfig board;
  app.add_option("--leaderboard-db", board.dbPath, "SQLite file of the web leaderboard (needs --http-port)");
  // No defaults shown and never logged: best kept in the --config file.
  app.add_option("--leaderboard-write-code", board.writeCode,
                 "Private upload code (44 letters, digits, dashes)");
  app.add_option("--leaderboard-read-code", board.readCode, "Public read code (24 hexadecimal digits)");
  app.add_option("--leaderboard-max-score", board.maxScore, "Highest score accepted")->capture_default_str();
  app.add_option("--leaderboard-uploads-per-minute", board.uploadsPerMinute, "Uploads one address may make")
      ->capture_default_str();
  app.add_option("--peers-per-address", cfg.peersPerAddress, "Connections one address may hold")
      ->capture_default_str()
      ->check(CLI::Range(1, 4000));
  app.add_option("--max-handshakes-per-address", cfg.handshakesPerAddress,
                 "Connection handshakes one address may have open at once (raise for load tests)")
      ->capture_default_str()
      ->check(CLI::Range(1, 4000));
  app.add_option("--rooms-per-address", cfg.roomsPerAddress, "Rooms one address may create")
      ->capture_default_str()
      ->check(CLI::Range(1, 4000));
  app.add_option("--bytes-per-second", cfg.bytesPerSecond, "Bytes per second a client may send")
      ->capture_default_str()
      ->check(CLI::Range(1024, 1 << 30));
  // The macro returns from main on a parse error and also after --help, so everything below runs
  // only with options that passed their checks.
  CLI11_PARSE(app, argc, argv);

  bv::server::RedisStore::Address redis;
  // Shared by the steps below. The leaderboard branch also reads it as a flag, so it must still be
  // empty there when nothing has failed.
  std::string err;
  // These checks come before the shard set is built, so a bad combination of options ends the
  // process before it serves anyone. Without --directory none of them applies.
  if (!directory.empty()) {
    if (!bv::server::RedisStore::ParseUrl(directory, &redis, &err)) {
      std::fprintf(stderr, "brawlvane-server: %s\n", err.c_str());
      return 1;
    }
    if (cfg.port == 0) {
      std::fprintf(stderr,
                   "brawlvane-server: --directory needs a fixed --port (it names the server there)\n");
      return 1;
    }
    // Clients of the other servers are sent here by this address: it must be one they can reach.
    if (!bv::server::DirectoryCodec::AddressOk(cfg.publicAddress)) {
      std::fprintf(stderr,
                   "brawlvane-server: --directory needs --public-address (a host name or IPv4 "
                   "address that clients reach this server at)\n");
      return 1;
    }
  }

  // Installed before the shards start: a signal during startup then only sets the flag, and the
  // wait loop below ends at once and leads to the ordinary stop.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  bv::server::ShardSet server(cfg, shards);
  // Has to come before the directory sync and the web part, which take the directory, the set's id
  // and the log from the server.
  if (!server.Start(&err)) {
    std::fprintf(stderr, "brawlvane-server: %s\n", err.c_str());
    return 1;
  }
  // Declared after the server, whose directory and log it is given, so it is destroyed first.
  // Stays null without --directory, which the shutdown tests for.
  std::unique_ptr<bv::server::DirectorySync> sync;
  if (!directory.empty()) {
    sync = std::make_unique<bv::server::DirectorySync>(server.sharedDirectory(),
                                                       std::make_unique<bv::server::RedisStore>(redis),
                                                       server.setId(), server.front().sharedLog());
    sync->Start();
    server.log().info("room directory shared in redis {}:{} as '{}'", redis.host, redis.port, server.setId());
  }
  // Before the web endpoint, so it outlives the endpoint's threads.
  std::unique_ptr<bv::server::Leaderboard> leaderboard;
  bv::server::WebCounter web;
  if (!board.dbPath.empty()) {
    // Leaves a message in err instead of returning; the test below sees it and short-circuits, so
    // Open is not called when there is no web port to serve the scores.
    if (cfg.httpPort == 0) err = "the leaderboard needs --http-port";
    leaderboard = std::make_unique<bv::server::Leaderboard>(board, server.log());
    if (!err.empty() || !leaderboard->Open(&err)) {
      std::fprintf(stderr, "brawlvane-server: %s\n", err.c_str());
      return 1;
    }
    // The lambda refers to the local pointer, not to a copy, so the leaderboard must stay in place
    // for as long as the endpoint may use its routes. They are added before Start.
    web.AddRoutes([&](httplib::Server& http) { leaderboard->Mount(http); });
  }
  // Port 0 leaves the endpoint off, and the server runs on without it.
  if (cfg.httpPort != 0) {
    if (!web.Start(cfg.bind, cfg.httpPort, &err)) {
      std::fprintf(stderr, "brawlvane-server: %s\n", err.c_str());
      return 1;
    }
    server.log().info("web endpoint {} on HTTP port {}", bv::server::WebCounter::kPage, web.port());
    if (leaderboard)
      server.log().info("leaderboard on {} and {} (scores in {})", bv::server::Leaderboard::kPagePath,
                        bv::server::Leaderboard::kPrefix, board.dbPath);
  }
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Reached up to about 100 ms after the signal, the length of one sleep in the loop.
  server.log().info("stopping");
  // The shards stop before the directory sync does. The web endpoint gets no explicit stop: on
  // return the locals are destroyed in reverse order, first web, then the leaderboard, the sync
  // and the server.
  server.Stop();
  if (sync) sync->Stop();
  return 0;
}
