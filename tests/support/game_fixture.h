// An engine on the game's real content, with the recording audio backend and, when asked, a fresh
// data folder of its own: the common ground of the game's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game_registry.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "temp_dir.h"

namespace bv::test {

class GameTest : public ::testing::Test {
 protected:
  // A non-empty dataFolderTag gives the engine a fresh, private data folder.
  explicit GameTest(uint32_t seed = 5, std::string dataFolderTag = "")
      : seed_(seed), tag_(std::move(dataFolderTag)) {}

  void SetUp() override {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    if (!tag_.empty()) {
      dir = FreshTempDir(tag_);
      cfg.dataDir = dir;
    }
    cfg.seed = seed_;
    cfg.echoLog = false;
    engine = std::make_unique<Engine>(cfg);
    scope = std::make_unique<EngineScope>(*engine);
    InstallGame(*engine);
    audio = static_cast<HeadlessAudio*>(&AudioOf(*engine));
    engine->log().StartCapture();
  }
  void TearDown() override {
    scope.reset();
    engine.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) engine->Frame(dt);
  }
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  int Plays(const std::string& clip) const {
    int n = 0;
    for (auto& p : audio->plays()) n += p.clip == clip;
    return n;
  }

  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineScope> scope;
  HeadlessAudio* audio = nullptr;

 private:
  uint32_t seed_;
  std::string tag_;
};

}  // namespace bv::test
