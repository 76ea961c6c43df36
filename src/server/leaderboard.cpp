/*
 * Answers the leaderboard's HTTP requests: score uploads, a plain-text list and a web page.
 * Mount's routes pass the raw target to HandleApi, which splits it and picks Upload or Download,
 * while HandlePage renders the same top list as HTML. An upload passes the rate limit, the code
 * check, the name check and the score check, in that order, before it reaches the store. Open must
 * succeed before scores can be stored or listed, since the store reports an error until then.
 */
#include "server/leaderboard.h"

#include <httplib.h>

#include <chrono>
#include <vector>

namespace bv::server {
namespace {

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// Reads one UTF-8 character from s at i; 0xFFFFFFFF for a malformed one.
uint32_t NextChar(std::string_view s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  // The high bits of the first byte tell how many bytes follow; -1 marks a stray continuation byte
  // or a lead byte that UTF-8 does not have.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return 0xFFFFFFFF;
  // Keeps the payload bits of the first byte. For C3 A9, extra is 1 and the mask 0x1F, leaving 3;
  // the loop then makes (3 << 6) | 0x29 = 0xE9, which is "é".
  uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char n = b(i + static_cast<size_t>(k));
    if ((n >> 6) != 2) return 0xFFFFFFFF;
    cp = (cp << 6) | (n & 0x3F);
  }
  static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values past the end of Unicode. C0 80, for one, decodes
  // to 0, below the 0x80 that two bytes must reach. So a character has just one accepted spelling,
  // which matters because names are compared as stored bytes.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFFFFFF;
  // i moves only on success, so a caller must stop at a malformed character or it would read the
  // same byte forever.
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

// Neither side's length nor content shows in the time taken beyond the length check.
bool SameCode(std::string_view a, const std::string& b) {
  // An empty expected code matches nothing, not even an empty given one.
  if (a.size() != b.size() || b.empty()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < b.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Keeps empty parts, so "a//b" gives "a", "" and "b", and a trailing separator adds an empty last
// part. The parts are views into s and must not outlive its text.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t UnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

LeaderboardReply Text(int status, std::string body) {
  LeaderboardReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

}  // namespace

bool CheckLeaderboardConfig(const LeaderboardConfig& c, std::string* error) {
  auto all = [](const std::string& s, auto ok) {
    for (char ch : s)
      if (!ok(static_cast<unsigned char>(ch))) return false;
    return true;
  };
  if (c.writeCode.size() != 44 ||
      !all(c.writeCode, [](unsigned char ch) { return std::isalnum(ch) || ch == '-'; }))
    return Fail(error, "the leaderboard write code must be 44 letters, digits or dashes");
  if (c.readCode.size() != 24 || !all(c.readCode, [](unsigned char ch) { return std::isxdigit(ch) != 0; }))
    return Fail(error, "the leaderboard read code must be 24 hexadecimal digits");
  if (c.maxScore < 0) return Fail(error, "the highest leaderboard score cannot be negative");
  if (c.uploadsPerMinute <= 0) return Fail(error, "leaderboard uploads per minute must be above 0");
  if (c.listSize < 1 || c.listSize > 1000) return Fail(error, "the leaderboard list size must be 1 to 1000");
  return true;
}

bool CheckLeaderboardName(std::string_view name, std::string* why) {
  if (name.empty()) return Fail(why, "empty name");
  // Counts characters, not bytes: a name of 20 four-byte characters is 80 bytes long and still
  // passes.
  size_t chars = 0;
  bool onlySpace = true;
  for (size_t i = 0; i < name.size();) {
    uint32_t cp = NextChar(name, i);
    if (cp == 0xFFFFFFFF) return Fail(why, "name is not UTF-8");
    // Line breaks are among the characters refused here, which keeps each entry on one line in
    // Download's list.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029)
      return Fail(why, "name holds a control character");
    // Download separates its fields with this character, so a name holding it would shift the
    // score and rank after it.
    if (cp == '|') return Fail(why, "name holds a \"|\"");
    if (cp != ' ') onlySpace = false;
    if (++chars > kMaxNameChars) return Fail(why, "name is too long");
  }
  if (onlySpace) return Fail(why, "name is only spaces");
  return true;
}

std::optional<int64_t> ParseLeaderboardScore(std::string_view text, int64_t max) {
  // 18 digits stay below 10^18, which fits an int64_t, so the sum below cannot overflow before it
  // is compared with max. Leading zeros count toward the 18.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > max) return std::nullopt;
  return v;
}

// Decodes bytes without judging them: the result may hold control characters or broken UTF-8, so
// Upload runs CheckLeaderboardName on it afterwards. A "+" stays a "+".
std::optional<std::string> PercentDecode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: in "%4" the index i + 2 is 2, equal to the size, so the escape is
    // broken. "%41" gives 4 * 16 + 1 = 65, an "A".
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// The limiter reads config_, which is declared and so initialised before it; the config parameter
// has been moved from by then. The burst is at least 1, so a rate such as 0.5 a minute still lets
// one upload through.
Leaderboard::Leaderboard(LeaderboardConfig config, spdlog::logger& log)
    : config_(std::move(config)),
      log_(&log),
      limiter_(config_.uploadsPerMinute, std::max(1.0, config_.uploadsPerMinute)) {}

bool Leaderboard::Open(std::string* error) {
  // A config of the wrong form stops here, before the database file is opened or created.
  if (!CheckLeaderboardConfig(config_, error)) return false;
  return store_.Open(config_.dbPath, error);
}

void Leaderboard::Mount(httplib::Server& http) {
  // Copied into each route, because this local is gone by the time a request arrives. The routes
  // also keep this, so the Leaderboard must outlive the server's use of them.
  auto send = [](httplib::Response& res, const LeaderboardReply& r) {
    res.status = r.status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(r.body, r.contentType.c_str());
  };
  // The decoded path would turn an escaped "/" in a name into a separator: work on the raw target.
  http.Get(R"(/lb/[\s\S]*)", [this, send](const httplib::Request& req, httplib::Response& res) {
    send(res, HandleApi(req.target, req.remote_addr));
  });
  http.Get(kPagePath, [this, send](const httplib::Request&, httplib::Response& res) {
    // The page's styles are inline, hence the exception for them. Anything else added to the page,
    // such as a script or an image, would be blocked until this policy allows it.
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    send(res, HandlePage());
  });
}

LeaderboardReply Leaderboard::HandleApi(std::string_view target, const std::string& address) {
  target = target.substr(0, target.find('?'));
  std::string_view prefix = kPrefix;
  if (target.substr(0, prefix.size()) != prefix) return Text(404, "Not Found");
  // Split before unescaping, so a "%2F" stays inside the name. "/lb/CODE/add/Ann/50" gives the
  // four parts CODE, add, Ann and 50; a trailing slash gives an empty fifth, which is accepted
  // too.
  auto parts = Split(target.substr(prefix.size()), '/');
  if (parts.size() == 4 && parts[1] == "add") return Upload(parts[0], parts[2], parts[3], address);
  if (parts.size() == 5 && parts[1] == "add" && parts[4].empty())
    return Upload(parts[0], parts[2], parts[3], address);
  if ((parts.size() == 2 || (parts.size() == 3 && parts[2].empty())) && parts[1] == "pipe")
    return Download(parts[0]);
  return Text(404, "Not Found");
}

LeaderboardReply Leaderboard::Upload(std::string_view code, std::string_view rawName,
                                     std::string_view scoreText, const std::string& address) {
  // Every attempt counts, so a flood of guesses at the code is held back too.
  if (!limiter_.Allow(address, SteadySeconds())) {
    log_->warn("leaderboard: too many uploads from {}", address);
    return Text(429, "Too Many Requests");
  }
  if (!SameCode(code, config_.writeCode)) {
    log_->warn("leaderboard: upload with a wrong code from {}", address);
    return Text(403, "Forbidden");
  }
  // The reason for a failed PercentDecode, which gives none itself; CheckLeaderboardName
  // overwrites it when it refuses the name.
  std::string why = "name is not escaped properly";
  auto name = PercentDecode(rawName);
  if (!name || !CheckLeaderboardName(*name, &why)) {
    log_->info("leaderboard: upload from {} refused: {}", address, why);
    return Text(400, "Bad name: " + why);
  }
  auto score = ParseLeaderboardScore(scoreText, config_.maxScore);
  if (!score) {
    log_->info("leaderboard: upload from {} refused: bad score", address);
    return Text(400, "Bad score: a whole number from 0 to " + std::to_string(config_.maxScore));
  }
  std::string error;
  auto result = store_.Submit(*name, *score, UnixSeconds(), &error);
  if (result == LeaderboardStore::Submitted::Failed) {
    // The store's reason can hold the file path, so it goes to the log while the client gets a
    // general answer.
    log_->error("leaderboard: {}", error);
    return Text(500, "Internal Server Error");
  }
  // The client is told "OK" in both cases; just the log shows whether the stored score changed.
  const char* what = result == LeaderboardStore::Submitted::Kept ? "kept the higher score" : "stored";
  log_->info("leaderboard: {} scored {} ({})", *name, *score, what);
  return Text(200, "OK");
}

LeaderboardReply Leaderboard::Download(std::string_view code) {
  if (!SameCode(code, config_.readCode)) return Text(403, "Forbidden");
  std::string error;
  auto top = store_.Top(config_.listSize, &error);
  // An empty list alone may mean that no scores exist yet, so the error text is what tells a
  // failure.
  if (!error.empty()) {
    log_->error("leaderboard: {}", error);
    return Text(500, "Internal Server Error");
  }
  std::string body;
  // The rank is the place in the list, so equal scores get different ranks. A first entry reads
  // like "Ann|50|1|1700000000".
  for (size_t i = 0; i < top.size(); ++i)
    body += top[i].name + "|" + std::to_string(top[i].score) + "|" + std::to_string(i + 1) + "|" +
            std::to_string(top[i].updated) + "\n";
  return Text(200, std::move(body));
}

LeaderboardReply Leaderboard::HandlePage() {
  std::string error;
  auto top = store_.Top(config_.listSize, &error);
  if (!error.empty()) {
    log_->error("leaderboard: {}", error);
    return Text(500, "Internal Server Error");
  }
  LeaderboardReply r;
  r.status = 200;
  r.contentType = "text/html; charset=utf-8";
  r.body = RenderLeaderboardPage(top);
  return r;
}

}  // namespace bv::server
