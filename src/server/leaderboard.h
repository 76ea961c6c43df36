// The web leaderboard on the server's HTTP port:
//   GET /lb/<write code>/add/<URL-escaped name>/<score>   stores the name's best score ("OK")
//   GET /lb/<read code>/pipe/                              the top entries, one "name|score|rank|time" line
//   each GET /leaderboard                                       the top entries as a web page
// A wrong code is 403, a bad name or score 400, too many uploads from one address 429. The codes
// are never written to the log.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "server/leaderboard_store.h"
#include "server/upload_limiter.h"

namespace httplib {
class Server;
}

namespace bv::server {

struct LeaderboardConfig {
  std::string dbPath;     // the SQLite file; "" leaves the leaderboard off
  std::string writeCode;  // 44 letters, digits and dashes
  std::string readCode;   // 24 hexadecimal digits
  int64_t maxScore = 1000000000;
  double uploadsPerMinute = 6;  // per address, with a burst of as many
  int listSize = 100;
};

// Whether the codes have their form; the reason never quotes them.
bool CheckLeaderboardConfig(const LeaderboardConfig& c, std::string* error);

inline constexpr size_t kMaxNameChars = 20;
// 1 to 20 characters of UTF-8 with no control characters and no "|", not only spaces.
bool CheckLeaderboardName(std::string_view name, std::string* why = nullptr);
// Decimal digits only, 0 to max.
std::optional<int64_t> ParseLeaderboardScore(std::string_view text, int64_t max);
// %XX escapes decoded; nullopt for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text);

struct LeaderboardReply {
  int status = 404;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
};

class Leaderboard {
 public:
  // log must outlive the leaderboard.
  Leaderboard(LeaderboardConfig config, spdlog::logger& log);

  bool Open(std::string* error);
  // Adds the routes; call before the server starts listening.
  void Mount(httplib::Server& http);

  // A request target under kPrefix (raw, still escaped) from an address.
  LeaderboardReply HandleApi(std::string_view target, const std::string& address);
  LeaderboardReply HandlePage();

  static constexpr const char* kPrefix = "/lb/";
  static constexpr const char* kPagePath = "/leaderboard";

 private:
  LeaderboardReply Upload(std::string_view code, std::string_view name, std::string_view score,
                          const std::string& address);
  LeaderboardReply Download(std::string_view code);

  LeaderboardConfig config_;
  spdlog::logger* log_;
  LeaderboardStore store_;
  UploadLimiter limiter_;
};

// The page for a list, highest first (no outside assets).
std::string RenderLeaderboardPage(const std::vector<LeaderboardEntry>& entries);

}  // namespace bv::server
