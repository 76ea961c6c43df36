// The leaderboard's scores in an SQLite file: one best score per name. Safe to use from several
// threads (one connection behind a lock); every statement is prepared once with bound values.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bv::server {

struct LeaderboardEntry {
  std::string name;
  int64_t score = 0;
  int64_t updated = 0;  // Unix seconds of the score's arrival
};

class LeaderboardStore {
 public:
  LeaderboardStore() = default;
  ~LeaderboardStore();
  LeaderboardStore(const LeaderboardStore&) = delete;
  LeaderboardStore& operator=(const LeaderboardStore&) = delete;

  // Opens or creates the file in WAL mode; false with the reason when it cannot.
  bool Open(const std::string& path, std::string* error);
  void Close();
  bool open() const { return db_ != nullptr; }

  enum class Submitted { New, Improved, Kept, Failed };
  // Keeps the higher of the stored and the given score for the name.
  Submitted Submit(const std::string& name, int64_t score, int64_t now, std::string* error = nullptr);
  // Highest first; equal scores by who got there first, then by name. Empty on an error.
  std::vector<LeaderboardEntry> Top(int limit, std::string* error = nullptr);

 private:
  void CloseLocked();
  bool Prepare(const char* sql, sqlite3_stmt** out, std::string* error);
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* find_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* top_ = nullptr;
};

}  // namespace bv::server
