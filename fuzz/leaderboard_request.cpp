// Feeds arbitrary request targets to the leaderboard as if they came over HTTP, and the same
// bytes to the game's parser of its list: neither may crash, and whatever the service lists must
// read back as a list.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <spdlog/sinks/null_sink.h>

#include "frontend/highscores.h"
#include "server/leaderboard.h"

namespace {
constexpr const char* kWrite = "fuzz-write-code-0123456789abcdefghijklmnopqr";
constexpr const char* kRead = "0123456789abcdef01234567";

std::string& DbPath() {
  static std::string path = "/tmp/bv-fuzz-leaderboard-" + std::to_string(getpid()) + ".db";
  return path;
}

void RemoveDb() {
  for (const char* end : {"", "-wal", "-shm"}) unlink((DbPath() + end).c_str());
}

bv::server::Leaderboard& Board() {
  static spdlog::logger log("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>());
  static bv::server::Leaderboard* board = [] {
    bv::server::LeaderboardConfig c;
    RemoveDb();
    std::atexit(RemoveDb);
    c.dbPath = DbPath();
    c.writeCode = kWrite;
    c.readCode = kRead;
    c.uploadsPerMinute = 1e12;
    auto* b = new bv::server::Leaderboard(c, log);
    std::string err;
    if (!b->Open(&err)) std::abort();
    return b;
  }();
  return *board;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto& board = Board();
  // As a name and score under the real code, and as a whole target.
  size_t cut = text.find('/');
  std::string name = text.substr(0, cut), score = cut == std::string::npos ? "1" : text.substr(cut + 1);
  board.HandleApi("/lb/" + std::string(kWrite) + "/add/" + name + "/" + score, "10.0.0.1");
  board.HandleApi("/lb/" + text, "10.0.0.2");
  auto list = board.HandleApi("/lb/" + std::string(kRead) + "/pipe/", "10.0.0.3");
  if (list.status == 200 && !bv::ParseHighscores(list.body)) std::abort();
  bv::ParseHighscores(text);
  return 0;
}
