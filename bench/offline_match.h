// An offline match of the real game in a level, on an engine of its own with a fresh data folder:
// the common set-up of the match benchmarks.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game_registry.h"
#include "match/quick_start.h"
#include "platform/core/engine.h"

namespace bv::bench {

inline constexpr float kFrame = 1.0f / 60;

class OfflineMatch {
 public:
  // Empty error(): the level is loaded.
  // before runs on the engine once the game is installed, before the match starts.
  OfflineMatch(const std::string& tag, const QuickStartOptions& options, void (*before)(Engine&) = nullptr)
      : dir_(std::filesystem::temp_directory_path() /
             ("bv_bench_" + tag + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    EngineConfig ec;
    ec.contentDir = BV_CONTENT_DIR;
    ec.dataDir = dir_;
    ec.seed = 7;
    ec.echoLog = false;
    engine_ = std::make_unique<Engine>(ec);
    scope_ = std::make_unique<EngineScope>(*engine_);
    InstallGame(*engine_);
    if (before) before(*engine_);
    error_ = StartQuickMatch(*engine_, options);
    for (int f = 0; f < 600 && error_.empty() && engine_->sceneName() != options.level; ++f)
      engine_->Frame(kFrame);
    if (error_.empty() && engine_->sceneName() != options.level) error_ = "the match did not start";
  }
  ~OfflineMatch() {
    scope_.reset();
    engine_.reset();
    std::filesystem::remove_all(dir_);
  }
  Engine& engine() { return *engine_; }
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<EngineScope> scope_;
  std::string error_;
};

}  // namespace bv::bench
