// An engine on the game's real content with a fresh data folder and the recording audio backend.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game_registry.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace bv::test {

class FrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir = std::filesystem::temp_directory_path() /
          ("bv-frontend-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.dataDir = dir;
    cfg.seed = 5;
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
    std::filesystem::remove_all(dir);
  }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) engine->Frame(dt);
  }
  int Plays(const std::string& clip) const {
    int n = 0;
    for (auto& p : audio->plays()) n += p.clip == clip;
    return n;
  }

  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineScope> scope;
  HeadlessAudio* audio = nullptr;
};

}  // namespace bv::test
