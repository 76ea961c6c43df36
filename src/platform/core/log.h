// The engine's log: diagnostic, warning and error lines. Tests capture it; the game prints it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bv {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  void Write(LogLevel level, std::string_view text);

  // Keeps every line written from now on (until StopCapture) for a test to read.
  void StartCapture() { capturing_ = true; captured_.clear(); }
  void StopCapture() { capturing_ = false; }
  const std::vector<LogLine>& Captured() const { return captured_; }
  bool Contains(std::string_view fragment, LogLevel atLeast = LogLevel::Debug) const;
  void SetEcho(bool echo) { echo_ = echo; }
  void SetMinLevel(LogLevel level) { min_ = level; }

 private:
  bool capturing_ = false;
  bool echo_ = true;
  LogLevel min_ = LogLevel::Info;
  std::vector<LogLine> captured_;
};

// Writes to the log of the running engine, or straight to the process log when none runs.
void LogDebug(std::string_view text);
void LogInfo(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

}  // namespace bv
