/*
 * Keeps server entries and room-name claims in Redis over a single blocking connection that is
 * opened on first use. Each operation calls Connect, sends its command and checks the type of the
 * reply. A lost connection goes through Failed, which drops it so the next operation starts
 * afresh, while an unexpected reply is only reported and the connection kept. Claims go through
 * small scripts that EvalEach sends together, so comparing a claim's holder and changing it is one
 * step in the store.
 */
#include "server/redis_store.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <cstring>
#include <memory>

#include "server/directory_codec.h"

namespace bv::server {
namespace {

// Frees a reply together with its nested elements, so pointers taken from it are valid only while
// the Reply lives.
struct FreeReply {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, FreeReply>;

// Arguments go with explicit lengths, so spaces or zero bytes in a value cannot split or cut it. A
// null result means the connection failed; an error answered by Redis is a reply like any other.
Reply Command(redisContext* c, int argc, const char** argv, const size_t* lens) {
  return Reply(static_cast<redisReply*>(redisCommandArgv(c, argc, argv, lens)));
}

// Atomic in the store: a name free or already the host's is (re)claimed for the host; another
// host's claim is left alone.
constexpr const char* kClaimScript =
    "local v = redis.call('GET', KEYS[1]) "
    "if v == false then redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return 1 end "
    "if v == ARGV[1] then redis.call('PEXPIRE', KEYS[1], ARGV[2]) return 1 end "
    "return 0";
// Deletes the claim only while it is still the host's.
constexpr const char* kReleaseScript =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end return 0";

// Splits into whole seconds and microseconds: 1500 ms become 1 s and 500000 us.
timeval ToTimeval(std::chrono::milliseconds ms) {
  return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>(ms.count() % 1000 * 1000)};
}

}  // namespace

// Builds the result in a local Address, so *out is untouched on failure. One trailing slash is
// tolerated.
bool RedisStore::ParseUrl(const std::string& url, Address* out, std::string* error) {
  constexpr std::string_view kScheme = "redis://";
  auto bad = [&](const std::string& why) {
    if (error) *error = "directory '" + url + "': " + why + " (expected redis://HOST:PORT)";
    return false;
  };
  if (url.compare(0, kScheme.size(), kScheme) != 0) return bad("not a redis:// address");
  std::string rest = url.substr(kScheme.size());
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  Address a;
  size_t colon = rest.rfind(':');
  // Without a colon the position is npos, so the whole rest is the host and the port keeps its
  // default of 6379.
  a.host = rest.substr(0, colon);
  if (!DirectoryCodec::AddressOk(a.host)) return bad("bad host");
  if (colon != std::string::npos) {
    std::string_view p = std::string_view(rest).substr(colon + 1);
    unsigned v = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
    // Parsing must end exactly at the end of the text, so "63x" is refused, as are an empty port,
    // 0 and 65536.
    if (p.empty() || ec != std::errc() || end != p.data() + p.size() || v == 0 || v > 65535)
      return bad("bad port");
    a.port = static_cast<uint16_t>(v);
  }
  *out = std::move(a);
  return true;
}

RedisStore::RedisStore(Address at, std::chrono::milliseconds timeout)
    : at_(std::move(at)), timeout_(timeout) {}

RedisStore::~RedisStore() {
  if (c_) redisFree(c_);
}

bool RedisStore::Connect(std::string* error) {
  // An existing connection is not probed. If it has died, the next command finds out and fails,
  // and the call after that reconnects.
  if (c_) return true;
  c_ = redisConnectWithTimeout(at_.host.c_str(), at_.port, ToTimeval(timeout_));
  // hiredis returns null when it cannot allocate a context and otherwise a context with err set;
  // Failed copes with both.
  if (!c_ || c_->err) return Failed("connect", error);
  // The connect timeout covers connecting only; this one bounds each later read and write, so a
  // silent store cannot block the caller for good.
  if (redisSetTimeout(c_, ToTimeval(timeout_)) != REDIS_OK) return Failed("set timeout", error);
  return true;
}

// The message is put together before redisFree because errstr lives inside the context. Returns
// false so that callers can return its result directly.
bool RedisStore::Failed(const char* what, std::string* error) {
  if (error) {
    *error = std::string("redis ") + at_.host + ":" + std::to_string(at_.port) + ": " + what;
    if (c_ && c_->err) *error += std::string(": ") + c_->errstr;
  }
  if (c_) redisFree(c_);
  c_ = nullptr;
  return false;
}

bool RedisStore::Put(const std::string& process, const std::string& entry, std::chrono::milliseconds ttl,
                     std::string* error) {
  if (!Connect(error)) return false;
  // Redis refuses an expiry of 0, so a shorter ttl is raised to 1 ms.
  std::string key = kPrefix + process, ms = std::to_string(std::max<int64_t>(1, ttl.count()));
  const char* argv[] = {"SET", key.c_str(), entry.data(), "PX", ms.c_str()};
  const size_t lens[] = {3, key.size(), entry.size(), 2, ms.size()};
  Reply r = Command(c_, 5, argv, lens);
  if (!r) return Failed("SET", error);
  if (r->type != REDIS_REPLY_STATUS) {
    if (error) *error = "redis SET answered " + std::string(r->type == REDIS_REPLY_ERROR ? r->str : "oddly");
    return false;
  }
  return true;
}

// Collects the keys of the other processes with SCAN, then reads their values with MGET. If a
// later MGET fails, entries already holds the values of the earlier groups.
bool RedisStore::List(const std::string& process, std::vector<std::string>* entries, std::string* error) {
  entries->clear();
  if (!Connect(error)) return false;
  const std::string pattern = std::string(kPrefix) + "*", own = kPrefix + process;
  std::vector<std::string> keys;
  std::string cursor = "0";
  // SCAN walks the key space in steps; a bounded number of them, whatever the store answers.
  for (int step = 0; step < 4096; ++step) {
    const char* argv[] = {"SCAN", cursor.c_str(), "MATCH", pattern.c_str(), "COUNT", "1000"};
    const size_t lens[] = {4, cursor.size(), 5, pattern.size(), 5, 4};
    Reply r = Command(c_, 6, argv, lens);
    if (!r) return Failed("SCAN", error);
    // Checks the whole shape, a cursor string and an array of keys, before anything below reads
    // into it.
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 2 || r->element[0]->type != REDIS_REPLY_STRING ||
        r->element[1]->type != REDIS_REPLY_ARRAY || r->element[0]->len > 32) {
      if (error) *error = "redis SCAN answered oddly";
      return false;
    }
    cursor.assign(r->element[0]->str, r->element[0]->len);
    for (size_t i = 0; i < r->element[1]->elements; ++i) {
      redisReply* k = r->element[1]->element[i];
      if (k->type != REDIS_REPLY_STRING || k->len > 512) continue;
      std::string key(k->str, k->len);
      // Tests for the prefix at position 0, and leaves out the caller's own entry.
      if (key.rfind(kPrefix, 0) != 0 || key == own) continue;
      if (keys.size() < kMaxProcesses) keys.push_back(std::move(key));
    }
    // The cursor "0" both starts a scan and marks its end, so it is tested only after a step.
    if (cursor == "0") break;
  }
  // A key that expired between SCAN and GET reads as nil and is skipped.
  for (size_t from = 0; from < keys.size(); from += 64) {
    // Asks for at most 64 values at a time: 150 keys take calls of 64, 64 and 22.
    size_t n = std::min<size_t>(64, keys.size() - from);
    std::vector<const char*> argv{"MGET"};
    std::vector<size_t> lens{4};
    for (size_t i = 0; i < n; ++i) {
      // Points into the strings in keys, which must not change until the command is sent.
      argv.push_back(keys[from + i].c_str());
      lens.push_back(keys[from + i].size());
    }
    Reply r = Command(c_, static_cast<int>(argv.size()), argv.data(), lens.data());
    if (!r) return Failed("MGET", error);
    if (r->type != REDIS_REPLY_ARRAY || r->elements != n) {
      if (error) *error = "redis MGET answered oddly";
      return false;
    }
    for (size_t i = 0; i < n; ++i) {
      redisReply* v = r->element[i];
      if (v->type == REDIS_REPLY_STRING) entries->emplace_back(v->str, v->len);
    }
  }
  return true;
}

// Best effort: errors are dropped, since an entry that stays behind goes away when its expiry runs
// out.
void RedisStore::Remove(const std::string& process) {
  if (!Connect(nullptr)) return;
  std::string key = kPrefix + process;
  const char* argv[] = {"DEL", key.c_str()};
  const size_t lens[] = {3, key.size()};
  if (!Command(c_, 2, argv, lens)) Failed("DEL", nullptr);
}

std::string RedisStore::ClaimKey(const std::string& version, const std::string& name) {
  // The length in front shows where the version ends. Version "1:2" with name "x" gives "3:1:2:x",
  // version "1" with name "2:x" gives "1:1:2:x"; without it both would read "1:2:x".
  return kClaimPrefix + std::to_string(version.size()) + ":" + version + ":" + name;
}

bool RedisStore::EvalEach(const char* script, const std::vector<RoomClaim>& claims, const std::string& extra,
                          std::vector<long long>* out, std::string* error) {
  out->clear();
  if (claims.empty()) return true;
  if (!Connect(error)) return false;
  const size_t scriptLen = std::strlen(script);
  for (auto& c : claims) {
    std::string key = ClaimKey(c.version, c.name);
    // The "1" is the number of keys, so the scripts see the claim's key as KEYS[1], the host as
    // ARGV[1] and extra, when sent, as ARGV[2].
    const char* argv[] = {"EVAL", script, "1", key.c_str(), c.host.c_str(), extra.c_str()};
    const size_t lens[] = {4, scriptLen, 1, key.size(), c.host.size(), extra.size()};
    int argc = extra.empty() ? 5 : 6;
    // Only queues the command in the output buffer; the first redisGetReply below sends them all.
    if (redisAppendCommandArgv(c_, argc, argv, lens) != REDIS_OK) return Failed("EVAL", error);
  }
  bool odd = false;
  // Reads one reply per claim even after an odd one. A reply left unread would be taken for the
  // answer to the next command. The 0 pushed for an odd reply keeps results and claims at the same
  // index.
  for (size_t i = 0; i < claims.size(); ++i) {
    void* raw = nullptr;
    if (redisGetReply(c_, &raw) != REDIS_OK || !raw) return Failed("EVAL", error);
    Reply r(static_cast<redisReply*>(raw));
    if (r->type == REDIS_REPLY_INTEGER)
      out->push_back(r->integer);
    else
      odd = true, out->push_back(0);
  }
  if (odd) {
    if (error) *error = "redis EVAL answered oddly";
    return false;
  }
  return true;
}

// held[i] answers claims[i]: true when the name was free or already the host's, in which case its
// expiry starts anew. On failure held is left as it was. No claims give an empty result without
// contacting the store.
bool RedisStore::Claim(const std::vector<RoomClaim>& claims, std::chrono::milliseconds ttl,
                       std::vector<bool>* held, std::string* error) {
  std::vector<long long> got;
  if (!EvalEach(kClaimScript, claims, std::to_string(std::max<int64_t>(1, ttl.count())), &got, error))
    return false;
  held->clear();
  for (long long g : got) held->push_back(g == 1);
  return true;
}

// Best effort like Remove: a claim that could not be released expires by itself.
void RedisStore::Release(const std::vector<RoomClaim>& claims) {
  std::vector<long long> got;
  EvalEach(kReleaseScript, claims, "", &got, nullptr);
}

}  // namespace bv::server
