/*
 * Starts an external program to show a desktop message and reports whether that program could be
 * started, not whether the message appeared. Show optionally checks for a session bus, shortens
 * both texts, passes them as separate arguments and leaves a detached thread to collect the
 * child's exit status.
 */
#include "platform/services/notify.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/core/log.h"

extern char** environ;

namespace bv {
namespace {

// Long texts are cut at a character boundary; the desktop shows a few lines at most.
std::string Cut(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  // UTF-8 continuation bytes look like 10xxxxxx, so the cut steps back to a lead byte. With max
  // 200 and a three-byte character at 199 to 201, end becomes 199 and that character is dropped
  // whole. The ellipsis comes on top of max.
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end) + "…";
}

}  // namespace

bool DesktopNotifier::SessionBusAvailable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st {};
  return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool DesktopNotifier::Show(const std::string& title, const std::string& body) {
  if (needBus_ && !SessionBusAvailable()) return false;
  // The "--" ends the options, so a title that starts with a dash is still taken as text.
  std::vector<std::string> args{program_, "--app-name=Brawlvane", "--",
                                Cut(title.empty() ? "Brawlvane" : title, 200), Cut(body, 1000)};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    LogDebug("push: cannot run " + program_ + " for a desktop notification");
    return false;
  }
  // An unwaited child would remain as a zombie, while waiting on the calling thread would block it
  // until the program exits.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace bv
