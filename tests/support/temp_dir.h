// A fresh, empty folder under the system's temporary folder, unique to this process and call.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace bv::test {

inline std::filesystem::path FreshTempDir(const std::string& tag) {
  static int counter = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("bv-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace bv::test
