/*
 * Keeps one best score per name in an SQLite database, using three statements that Open prepares
 * and CloseLocked finalizes. Submit reads the stored score and writes only a higher one; Top reads
 * the list in rank order. The connection and its statements are shared, so Open, Close, Submit and
 * Top each hold mutex_ throughout. Submit and Top report an error unless Open has succeeded.
 */
#include "server/leaderboard_store.h"

#include <sqlite3.h>

namespace bv::server {
namespace {

// The index has the same order as Top's query, so the list can be read without sorting. The
// primary key is what the upsert's ON CONFLICT relies on; it compares bytes, so "Ann" and "ann"
// are two names.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scores ("
    " name TEXT PRIMARY KEY NOT NULL,"
    " score INTEGER NOT NULL,"
    " updated INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS scores_rank ON scores(score DESC, updated ASC, name ASC);";

std::string Why(sqlite3* db, const char* what) {
  return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Resets a statement when the scope ends, so the next use starts clean.
struct Reset {
  sqlite3_stmt* s;
  ~Reset() {
    sqlite3_reset(s);
    // A reset alone keeps the bound values, so they are cleared separately.
    sqlite3_clear_bindings(s);
  }
};

}  // namespace

LeaderboardStore::~LeaderboardStore() { Close(); }

bool LeaderboardStore::Prepare(const char* sql, sqlite3_stmt** out, std::string* error) {
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK) return true;
  if (error) *error = Why(db_, "cannot prepare a statement");
  return false;
}

bool LeaderboardStore::Open(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_) {
    if (error) *error = "already open";
    return false;
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    if (error) *error = Why(db_, ("cannot open " + path).c_str());
    // SQLite can hand back a handle even when opening fails, and it must still be closed.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // Waits up to 2000 ms for another connection's lock instead of failing at once.
  sqlite3_busy_timeout(db_, 2000);
  // Fixed statements with no outside input.
  char* msg = nullptr;
  const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
  bool ok = sqlite3_exec(db_, setup, nullptr, nullptr, &msg) == SQLITE_OK &&
            sqlite3_exec(db_, kSchema, nullptr, nullptr, &msg) == SQLITE_OK;
  if (ok) {
    sqlite3_stmt* mode = nullptr;
    // Asks which mode is in force, because SQLite does not report an error when it cannot switch
    // to WAL; it just stays in another mode.
    ok = Prepare("PRAGMA journal_mode", &mode, error) && sqlite3_step(mode) == SQLITE_ROW &&
         std::string(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0))) == "wal";
    sqlite3_finalize(mode);
    if (!ok && error && error->empty()) *error = path + " cannot use write-ahead logging";
  } else if (error) {
    *error = "cannot set up " + path + ": " + (msg ? msg : "unknown error");
  }
  sqlite3_free(msg);
  ok = ok && Prepare("SELECT score FROM scores WHERE name = ?1", &find_, error) &&
       Prepare(
           "INSERT INTO scores(name, score, updated) VALUES (?1, ?2, ?3) "
           "ON CONFLICT(name) DO UPDATE SET score = excluded.score, updated = excluded.updated "
           "WHERE excluded.score > scores.score",
           &upsert_, error) &&
       Prepare("SELECT name, score, updated FROM scores ORDER BY score DESC, updated ASC, name ASC LIMIT ?1",
               &top_, error);
  // Frees whatever was prepared before the failure and sets db_ to null, so Open can be tried
  // again.
  if (!ok) CloseLocked();
  return ok;
}

void LeaderboardStore::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
}

// The caller must hold mutex_. Open calls this with the lock already taken, and taking it again
// through Close would deadlock.
void LeaderboardStore::CloseLocked() {
  for (sqlite3_stmt** s : {&find_, &upsert_, &top_}) {
    // Statements go before the connection, since sqlite3_close refuses to close while one is left.
    // Finalizing a null statement does nothing.
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

LeaderboardStore::Submitted LeaderboardStore::Submit(const std::string& name, int64_t score, int64_t now,
                                                     std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) {
    if (error) *error = "not open";
    return Submitted::Failed;
  }
  bool known = false;
  int64_t before = 0;
  {
    // Reset at the end of this block, before the write. A read still open would hold its old WAL
    // snapshot, and the write would fail as busy if another connection had written since.
    Reset r{find_};
    sqlite3_bind_text(find_, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(find_);
    if (rc == SQLITE_ROW) {
      known = true;
      before = sqlite3_column_int64(find_, 0);
    } else if (rc != SQLITE_DONE) {
      if (error) *error = Why(db_, "cannot read a score");
      return Submitted::Failed;
    }
  }
  // An equal score is kept too, with its old time: a second 50 does not move the name behind
  // others who reached 50 in between.
  if (known && score <= before) return Submitted::Kept;
  Reset r{upsert_};
  sqlite3_bind_text(upsert_, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(upsert_, 2, score);
  sqlite3_bind_int64(upsert_, 3, now);
  if (sqlite3_step(upsert_) != SQLITE_DONE) {
    if (error) *error = Why(db_, "cannot store a score");
    return Submitted::Failed;
  }
  if (sqlite3_changes(db_) == 0) return Submitted::Kept;  // a higher one arrived meanwhile
  return known ? Submitted::Improved : Submitted::New;
}

std::vector<LeaderboardEntry> LeaderboardStore::Top(int limit, std::string* error) {
  std::vector<LeaderboardEntry> out;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) {
    if (error) *error = "not open";
    return out;
  }
  Reset r{top_};
  sqlite3_bind_int(top_, 1, limit);
  int rc;
  while ((rc = sqlite3_step(top_)) == SQLITE_ROW) {
    LeaderboardEntry e;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(top_, 0));
    // The byte count is asked for after the text, because fetching the text may convert the value
    // and change its size.
    e.name.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(top_, 0)));
    e.score = sqlite3_column_int64(top_, 1);
    e.updated = sqlite3_column_int64(top_, 2);
    out.push_back(std::move(e));
  }
  // A failure partway drops the rows read so far, so a caller never takes a cut-off list for the
  // whole one.
  if (rc != SQLITE_DONE) {
    if (error) *error = Why(db_, "cannot read the scores");
    out.clear();
  }
  return out;
}

}  // namespace bv::server
