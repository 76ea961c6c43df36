// The server's leaderboard on a loopback HTTP port with a fresh SQLite file, its log kept in
// memory so tests can read it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "../support/temp_dir.h"
#include "server/leaderboard.h"
#include "server/web_counter.h"

namespace bv::test {

inline constexpr const char* kWriteCode = "brawlvane-Write-Code-0123456789ABCDEFGHIJKLM";
inline constexpr const char* kReadCode = "0123456789abcdef01234567";

// Runs the board and its web server together for a test. Start must succeed before port, base or
// Get are of use.
class LeaderboardServer {
 public:
  explicit LeaderboardServer(server::LeaderboardConfig cfg) : cfg_(std::move(cfg)) {
    log_ = std::make_shared<spdlog::logger>("leaderboard-test",
                                            std::make_shared<spdlog::sinks::ostream_sink_mt>(logText_));
  }
  ~LeaderboardServer() { Stop(); }

  // The database is opened first, so a failure there returns with its error before any port is
  // taken. Port 0 lets the system choose a free one, which port() then reports.
  bool Start(std::string* error) {
    board_ = std::make_unique<server::Leaderboard>(cfg_, *log_);
    if (!board_->Open(error)) return false;
    web_.AddRoutes([this](httplib::Server& http) { board_->Mount(http); });
    return web_.Start("127.0.0.1", 0, error);
  }
  void Stop() {
    // The web server stops before the board goes, since its routes lead into the board.
    web_.Stop();
    board_.reset();
  }
  uint16_t port() const { return web_.port(); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()) + "/lb/"; }
  std::string log() const { return logText_.str(); }

  httplib::Result Get(const std::string& path) {
    httplib::Client c("127.0.0.1", port());
    c.set_connection_timeout(2);
    c.set_read_timeout(5);
    // Paths go out exactly as given; encoding them here would escape the names a second time.
    c.set_url_encode(false);
    return c.Get(path);
  }

 private:
  server::LeaderboardConfig cfg_;
  // Declared before the logger that writes into it, so it is destroyed after it.
  std::ostringstream logText_;
  std::shared_ptr<spdlog::logger> log_;
  std::unique_ptr<server::Leaderboard> board_;
  server::WebCounter web_;
};

class LeaderboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = FreshTempDir("leaderboard");
    config.dbPath = (dir / "scores.db").string();
    config.writeCode = kWriteCode;
    config.readCode = kReadCode;
    // High enough that ordinary tests don't run into the limit. A test changes config before
    // StartServer, which copies it.
    config.uploadsPerMinute = 1000;
  }
  void TearDown() override {
    // The server must be gone before the directory holding its database is removed.
    server.reset();
    std::filesystem::remove_all(dir);
  }
  LeaderboardServer& StartServer() {
    // A second call stops the earlier server at this assignment, before the new one opens the same
    // database.
    server = std::make_unique<LeaderboardServer>(config);
    std::string err;
    EXPECT_TRUE(server->Start(&err)) << err;
    return *server;
  }
  // The name must already be escaped for a URL; it is put into the path unchanged.
  static std::string AddPath(const std::string& escapedName, const std::string& score,
                             const std::string& code = kWriteCode) {
    return "/lb/" + code + "/add/" + escapedName + "/" + score;
  }
  static std::string PipePath(const std::string& code = kReadCode) { return "/lb/" + code + "/pipe/"; }

  std::filesystem::path dir;
  server::LeaderboardConfig config;
  std::unique_ptr<LeaderboardServer> server;
};

}  // namespace bv::test
