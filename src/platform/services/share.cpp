/*
 * Desktop and recording forms of sharing, opening addresses and toasts. Both openers run an
 * address through CheckUrl first, so a refused one is logged and is neither launched nor recorded.
 * A toast is a text plus an end time on the unscaled clock, and Current works out the remaining
 * time when asked.
 */
#include "platform/services/share.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/services/url.h"

extern char** environ;

namespace bv {
namespace {

bool CheckUrl(const std::string& url) {
  std::string why;
  if (ParseWebUrl(url, &why)) return true;
  LogWarning("open url: refused (" + why + ")");
  return false;
}

}  // namespace

void DesktopShare::ShareText(const std::string& subject, const std::string& body) {
  std::string text = subject.empty() ? body : subject + "\n" + body;
  if (clipboard_ && clipboard_(text)) {
    LogInfo("share: copied to the clipboard");
    // The toaster is looked up at each share; a missing function or a null result drops the
    // message, not the copy.
    if (Toaster* t = toaster_ ? toaster_() : nullptr) t->ShowText("Copied to the clipboard");
    return;
  }
  LogInfo("share: " + text);
}

bool DesktopUrlOpener::OpenUrl(const std::string& url) {
  if (!CheckUrl(url)) return false;
  // posix_spawnp takes a null-terminated list of non-const pointers, hence the const_cast;
  // program_ and url keep owning the strings.
  std::vector<char*> argv{program_.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    LogWarning("open url: cannot run " + program_);
    return false;
  }
  // Reaps the child without holding up the frame.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

void DesktopToaster::ShowText(const std::string& text, ToastLength length) {
  text_ = text;
  until_ = engine_.time().unscaledTime + (length == ToastLength::Long ? 3.5 : 2.0);
  LogInfo("toast: " + text);
}

std::optional<ToastView> DesktopToaster::Current() const {
  double left = until_ - engine_.time().unscaledTime;
  if (left <= 0) return std::nullopt;
  return ToastView{text_, static_cast<float>(left)};
}

bool RecordingUrlOpener::OpenUrl(const std::string& url) {
  if (!CheckUrl(url)) return false;
  opened.push_back(url);
  return true;
}

}  // namespace bv
