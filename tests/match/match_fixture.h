// An engine with the game's content and the recording audio backend, for the match tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game_registry.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace bv::test {

class MatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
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
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame(1.0f / 60);
  }
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  // Builds one object from data and lets it wake.
  GameObject* Build(const Json& object) {
    static int n = 0;
    std::string name = "match_test_" + std::to_string(++n);
    engine->content().AddTemplate(name, object);
    return engine->Instantiate(name);
  }
  int PlaysOf(const std::string& clip) const {
    int count = 0;
    for (auto& p : audio->plays()) count += p.clip == clip;
    return count;
  }

  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineScope> scope;
  HeadlessAudio* audio = nullptr;
};

}  // namespace bv::test
