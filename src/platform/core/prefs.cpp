/*
 * Loads a JSON object of typed values into a map once, at construction, and answers reads from
 * that map alone. Setters and deletions touch only the map and raise dirty_; Save, also run by the
 * destructor, turns the map back into JSON and hands it to the atomic writer, clearing the flag
 * only on success. The writer names its temporary file after the process id, which lets the
 * cleanup function tell leftovers from writes still in progress.
 */
#include "platform/core/prefs.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/json_text.h"
#include "platform/core/log.h"

namespace bv {

namespace fs = std::filesystem;

int RemoveStaleTempFiles(const fs::path& dir) {
  std::error_code ec;
  int removed = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    size_t at = name.rfind(".tmp");
    // At least one character must follow ".tmp": "a.json.tmp123" goes on with "123", while
    // "a.json.tmp" is skipped.
    if (at == std::string::npos || at + 4 >= name.size() || !it->is_regular_file(ec)) continue;
    std::string digits = name.substr(at + 4);
    // Nine digits at most keep the value within a 32-bit pid, so std::stol cannot throw.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(digits));
    // Signal 0 delivers nothing and only tests that the process exists; EPERM means it does, under
    // another user. Zero is kept away from kill, where it would mean the whole process group.
    if (pid == ::getpid() || (pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM))) continue;
    std::error_code rm;
    if (fs::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

std::string WriteFileAtomic(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  fs::path tmp = path;
  tmp += ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + tmp.string() + ": " + std::strerror(errno);
  size_t done = 0;
  // write may accept only part of the data, so the loop goes on from done; a signal before any
  // byte was written just repeats the call.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string err = "cannot write " + tmp.string() + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return err;
    }
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a power loss could leave the final name on
  // an incomplete file.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string err = "cannot flush " + tmp.string() + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return err;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string err = "cannot replace " + path.string() + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return err;
  }
  // The rename itself survives a power loss only once the folder is flushed too.
  fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // A failure from here on is not reported, since the new file is already in place.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return "";
}

fs::path DefaultDataDir(const std::string& overrideDir) {
  if (!overrideDir.empty()) return overrideDir;
  // A variable that is set but empty counts as unset and falls through to the next choice.
  if (const char* d = std::getenv("BRAWLVANE_DATA_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "brawlvane";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local/share/brawlvane";
  return fs::path("brawlvane-data");
}

Prefs::Prefs(fs::path file) : file_(std::move(file)) {
  if (file_.empty() || !fs::exists(file_)) return;
  std::ifstream in(file_);
  std::stringstream ss;
  ss << in.rdbuf();
  // With exceptions off, malformed text yields a discarded value, which is no object and so takes
  // the warning path below. dirty_ stays false there, so the old file is kept until some key
  // changes.
  auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (!j.is_object()) {
    LogWarning("preferences file " + file_.string() + " is not a JSON object; starting with defaults");
    return;
  }
  for (auto& [k, v] : j.items()) {
    // Integers also satisfy is_number, so they are tested first: 3 loads as an int and 3.5 as a
    // float.
    if (v.is_string())
      values_[k] = v.get<std::string>();
    else if (v.is_number_integer())
      values_[k] = v.get<int>();
    else if (v.is_number())
      values_[k] = v.get<float>();
    else
      LogWarning("preferences file: key '" + k + "' has an unsupported value; ignored");
  }
}

Prefs::~Prefs() { Save(); }

void Prefs::SetString(std::string_view key, std::string value) {
  values_[std::string(key)] = std::move(value);
  dirty_ = true;
}
void Prefs::SetInt(std::string_view key, int value) {
  values_[std::string(key)] = value;
  dirty_ = true;
}
void Prefs::SetFloat(std::string_view key, float value) {
  values_[std::string(key)] = value;
  dirty_ = true;
}

// A key read as another type than it was stored with gives the default, as the engine's store does.
std::string Prefs::GetString(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(def);
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(def);
}
int Prefs::GetInt(std::string_view key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return def;
}
float Prefs::GetFloat(std::string_view key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return def;
}
bool Prefs::HasKey(std::string_view key) const { return values_.count(key) != 0; }
void Prefs::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  // Deleting an absent key leaves dirty_ alone and causes no write.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Prefs::Save() {
  if (!dirty_ || file_.empty()) return;
  nlohmann::json j = nlohmann::json::object();
  for (auto& kv : values_) std::visit([&](auto& x) { j[kv.first] = x; }, kv.second);
  std::string err = WriteFileAtomic(file_, JsonText(j, 2));
  if (!err.empty()) {
    // dirty_ stays set, so the next Save tries again.
    LogError("preferences not saved: " + err);
    return;
  }
  dirty_ = false;
}

}  // namespace bv
