// Desktop notifications: libnotify's notify-send, run directly (no shell, the texts are plain
// arguments), when a session bus is there to deliver them. Show is false when nothing was handed
// to the desktop, so the caller can log the text instead.
#pragma once

#include <string>

namespace bv {

class DesktopNotifier {
 public:
  // needBus: only try when a D-Bus session bus is reachable (tests point program elsewhere).
  explicit DesktopNotifier(std::string program = "notify-send", bool needBus = true)
      : program_(std::move(program)), needBus_(needBus) {}
  bool Show(const std::string& title, const std::string& body);
  static bool SessionBusAvailable();

 private:
  std::string program_;
  bool needBus_;
};

}  // namespace bv
