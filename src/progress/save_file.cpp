/*
 * Reads, writes and sets aside the save file, and reports failures as a status or text. Reading
 * goes from cheap checks to costly ones: file type, size, contents, then decoding. The status
 * separates a file that could not be read from one that was refused for its size or contents.
 */
#include "progress/save_file.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>

#include "platform/core/prefs.h"

namespace bv {
namespace fs = std::filesystem;

namespace {
// A save is under a kilobyte; anything far larger is not one and is not read into memory.
constexpr std::uintmax_t kMaxSaveBytes = 64 * 1024;

// Gives only digits and one hyphen, so the stamp fits in a file name and names sort by time.
std::string UtcStamp() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}
}  // namespace

fs::path SaveFilePath(const fs::path& dataDir) { return fs::path(dataDir.string() + "/playerInfo20.dat"); }

SaveFileRead ReadSaveFile(const fs::path& file) {
  SaveFileRead r;
  std::error_code ec;
  auto st = fs::status(file, ec);
  if (!fs::exists(st)) return r;
  if (!fs::is_regular_file(st)) {
    r.status = SaveFileRead::Unreadable;
    r.error = file.string() + " is not a regular file";
    return r;
  }
  auto size = fs::file_size(file, ec);
  if (ec) {
    r.status = SaveFileRead::Unreadable;
    r.error = "cannot read " + file.string() + ": " + ec.message();
    return r;
  }
  if (size > kMaxSaveBytes) {
    r.status = SaveFileRead::Damaged;
    r.error = file.string() + ": " + std::to_string(size) + " bytes is far too large for a save file";
    return r;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A failed open sets failbit without eofbit and is caught here. Without this check the empty
  // text would go to the decoder and the file would be reported as Damaged.
  if (!in.good() && !in.eof()) {
    r.status = SaveFileRead::Unreadable;
    r.error = "cannot read " + file.string();
    return r;
  }
  std::string why;
  auto data = DecodePlayerData(bytes, &why);
  if (!data) {
    r.status = SaveFileRead::Damaged;
    r.error = file.string() + ": " + why;
    return r;
  }
  r.status = SaveFileRead::Loaded;
  r.data = *data;
  return r;
}

std::string WriteSaveFile(const fs::path& file, const PlayerData& data) {
  return WriteFileAtomic(file, EncodePlayerData(data));
}

fs::path SetAsideDamaged(const fs::path& file, std::string* error) {
  std::string base = file.string() + ".damaged-" + UtcStamp();
  fs::path target = base;
  std::error_code ec;
  // The stamp counts whole seconds, so a second file set aside within the same second finds the
  // name taken and tries "-2", then "-3". The search comes before the rename because a POSIX
  // rename replaces an existing target.
  for (int n = 2; fs::exists(target, ec) && n < 1000; ++n) target = base + "-" + std::to_string(n);
  fs::rename(file, target, ec);
  if (ec) {
    if (error) *error = "cannot move " + file.string() + " aside: " + ec.message();
    return {};
  }
  return target;
}

}  // namespace bv
