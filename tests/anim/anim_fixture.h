// An engine with the animator installed, a recording behaviour and helpers to build controllers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/anim_library.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"

namespace bv::test {

// Receives animation events and carries fields for tracks.
class EventLog : public Behaviour {
  BV_BEHAVIOUR(EventLog)
 public:
  float glow = 0;
  int count = 0;
  bool flag = false;
  Color tint{1, 1, 1, 1};
  std::vector<std::pair<std::string, double>> calls;
  void Hit() { calls.push_back({"Hit", engine().time().time}); }
  void Step() { calls.push_back({"Step", engine().time().time}); }
  static void Describe(Fields<EventLog>& f) {
    f.Field("glow", &EventLog::glow)
        .Field("count", &EventLog::count)
        .Field("flag", &EventLog::flag)
        .Field("tint", &EventLog::tint)
        .Method("Hit", &EventLog::Hit)
        .Method("Step", &EventLog::Step);
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (auto& c : calls) n += c.first == name;
    return n;
  }
};

class AnimTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 0.125f;  // exact in binary, so exit times fall on frames

  void SetUp() override {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    cfg.seed = 3;
    cfg.echoLog = false;
    engine = std::make_unique<Engine>(cfg);
    scope = std::make_unique<EngineScope>(*engine);
    InstallAnimation(*engine);
    engine->registry().Register<EventLog>();
    engine->log().StartCapture();
  }
  void TearDown() override {
    scope.reset();
    engine.reset();
  }

  // An object with a pose, an event log and an animator playing the given controller.
  Animator& Make(const Json& controller, const std::string& name = "Hero") {
    GameObject& go = engine->CreateObject(name);
    go.AddComponent<StickFigurePose>();
    log = &go.AddComponent<EventLog>();
    Animator& a = go.AddComponent<Animator>();
    EXPECT_TRUE(AnimLibrary::Of(*engine).Add(*engine, name, controller));
    a.SetController(name);
    return a;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame(kDt);
  }
  const StickPose& PoseOf(Animator& a) { return a.GetComponent<StickFigurePose>()->pose; }

  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineScope> scope;
  EventLog* log = nullptr;
};

}  // namespace bv::test
