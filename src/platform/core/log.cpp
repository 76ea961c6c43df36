/*
 * Capture and printing are separate outlets for the same line. The free functions pass their text
 * to the current engine's log, or to a short-lived Log when there is no engine.
 */
#include "platform/core/log.h"

#include <spdlog/spdlog.h>

#include "platform/core/engine.h"

namespace bv {

void Log::Write(LogLevel level, std::string_view text) {
  // Captured before the echo and level tests, so a Debug line is kept even while the default Info
  // minimum stops it from being printed.
  if (capturing_) captured_.push_back({level, std::string(text)});
  if (!echo_ || level < min_) return;
  switch (level) {
    case LogLevel::Debug: spdlog::debug("{}", text); break;
    case LogLevel::Info: spdlog::info("{}", text); break;
    case LogLevel::Warning: spdlog::warn("{}", text); break;
    case LogLevel::Error: spdlog::error("{}", text); break;
  }
}

bool Log::Contains(std::string_view fragment, LogLevel atLeast) const {
  for (const auto& l : captured_)
    if (l.level >= atLeast && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

static void WriteCurrent(LogLevel level, std::string_view text) {
  if (Engine* e = Engine::TryCurrent()) {
    e->log().Write(level, text);
    return;
  }
  // Default settings apply here: echo is on and Debug lines are dropped.
  Log fallback;
  fallback.Write(level, text);
}

void LogDebug(std::string_view text) { WriteCurrent(LogLevel::Debug, text); }
void LogInfo(std::string_view text) { WriteCurrent(LogLevel::Info, text); }
void LogWarning(std::string_view text) { WriteCurrent(LogLevel::Warning, text); }
void LogError(std::string_view text) { WriteCurrent(LogLevel::Error, text); }

}  // namespace bv
