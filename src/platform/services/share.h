// The phone facilities the game uses: the share sheet, opening a web address with the system's
// handler, and a toast (a short message over the game).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual void ShareText(const std::string& subject, const std::string& body) = 0;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Only http(s) addresses are opened; false (with a log line) for anything else.
  virtual bool OpenUrl(const std::string& url) = 0;
};

enum class ToastLength { Short = 0, Long = 1 };

struct ToastView {
  std::string text;
  float timeLeft = 0;
};

class Toaster {
 public:
  virtual ~Toaster() = default;
  virtual void ShowText(const std::string& text, ToastLength length = ToastLength::Short) = 0;
  // The toast on screen now, if any.
  virtual std::optional<ToastView> Current() const { return std::nullopt; }
};

// ---- desktop ----

// Puts the text on the clipboard; true when it did. Set by the window backend.
using ClipboardWriter = std::function<bool(const std::string& text)>;

// Copies "subject\nbody" to the clipboard when a clipboard writer is set, and toasts that it did;
// otherwise writes the text to the log.
class DesktopShare : public ShareSheet {
 public:
  explicit DesktopShare(std::function<Toaster*()> toaster = {}) : toaster_(std::move(toaster)) {}
  void SetClipboard(ClipboardWriter writer) { clipboard_ = std::move(writer); }
  void ShareText(const std::string& subject, const std::string& body) override;

 private:
  ClipboardWriter clipboard_;
  std::function<Toaster*()> toaster_;
};

// Runs "xdg-open <url>" directly (no shell) and does not wait for it.
class DesktopUrlOpener : public UrlOpener {
 public:
  explicit DesktopUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  bool OpenUrl(const std::string& url) override;

 private:
  std::string program_;
};

// Keeps the newest toast for 2 s (short) or 3.5 s (long) of unscaled engine time.
class DesktopToaster : public Toaster {
 public:
  explicit DesktopToaster(Engine& engine) : engine_(engine) {}
  void ShowText(const std::string& text, ToastLength length = ToastLength::Short) override;
  std::optional<ToastView> Current() const override;

 private:
  Engine& engine_;
  std::string text_;
  double until_ = -1;
};

// ---- for tests ----

class RecordingShare : public ShareSheet {
 public:
  struct Shared {
    std::string subject, body;
  };
  void ShareText(const std::string& subject, const std::string& body) override {
    shared.push_back({subject, body});
  }
  std::vector<Shared> shared;
};

// Checks addresses like the desktop opener but only records the ones it would open.
class RecordingUrlOpener : public UrlOpener {
 public:
  bool OpenUrl(const std::string& url) override;
  std::vector<std::string> opened;
};

class RecordingToaster : public Toaster {
 public:
  void ShowText(const std::string& text, ToastLength length = ToastLength::Short) override {
    shown.push_back({text, length});
  }
  std::optional<ToastView> Current() const override {
    if (shown.empty()) return std::nullopt;
    return ToastView{shown.back().first, 0};
  }
  std::vector<std::pair<std::string, ToastLength>> shown;
};

}  // namespace bv
