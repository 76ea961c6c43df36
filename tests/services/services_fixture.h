// An engine with no content, its log captured, and frames of a chosen length.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/engine.h"

namespace bv::test {

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig cfg;
    cfg.seed = 7;
    cfg.echoLog = false;
    engine = std::make_unique<Engine>(cfg);
    scope = std::make_unique<EngineScope>(*engine);
    engine->log().SetMinLevel(LogLevel::Debug);
    engine->log().StartCapture();
  }
  void TearDown() override {
    scope.reset();
    engine.reset();
  }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine->Frame(dt);
  }
  bool Logged(std::string_view text) const { return engine->log().Contains(text); }

  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineScope> scope;
};

}  // namespace bv::test
