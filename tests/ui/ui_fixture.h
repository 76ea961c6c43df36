// An engine with the game installed and in-memory scenes, plus pointer helpers in screen pixels.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game_registry.h"
#include "platform/core/engine.h"
#include "platform/render/screen.h"

namespace bv::test {

// Counts the operations that UI events call on it.
class Recorder : public Behaviour {
  BV_BEHAVIOUR(Recorder)
 public:
  std::vector<std::string> calls;
  static void Describe(Fields<Recorder>& f) {
    f.Method("Hit", &Recorder::Hit).Method("Other", &Recorder::Other);
  }
  void Hit() { calls.push_back("Hit"); }
  void Other() { calls.push_back("Other"); }
};

class UITest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig cfg;
    cfg.seed = 3;
    cfg.echoLog = false;
    engine = std::make_unique<Engine>(cfg);
    scope = std::make_unique<EngineScope>(*engine);
    InstallGame(*engine);
    engine->registry().Register<Recorder>();
    engine->log().StartCapture();
  }
  void TearDown() override {
    scope.reset();
    engine.reset();
  }
  // Loads a scene made of these root objects.
  // Lists are vectors, not json: a one-element braced list would be an array with gcc but a copy of
  // its element with clang.
  void Scene(std::vector<nlohmann::json> objects) {
    engine->content().AddScene("T", {{"objects", nlohmann::json(std::move(objects))}});
    ASSERT_TRUE(engine->LoadSceneNow("T"));
  }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine->Frame(1.0f / 60);
  }
  void Down(Vec2 p) {
    engine->input().SetPointer(p, true);
    Frames();
  }
  void Up(Vec2 p) {
    engine->input().SetPointer(p, false);
    Frames();
  }
  void Tap(Vec2 p) {
    Down(p);
    Up(p);
  }
  template <class T>
  T* Get(const std::string& path) {
    GameObject* go = engine->Find(path);
    return go ? go->GetComponent<T>() : nullptr;
  }

  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineScope> scope;
};

// A UI object: a rect at an anchor with a position and size, with more components.
inline nlohmann::json UiObject(const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                               std::vector<nlohmann::json> components = {},
                               std::vector<nlohmann::json> children = {}) {
  nlohmann::json c = nlohmann::json::array();
  c.push_back({{"type", "RectTransform"},
               {"anchorMin", {anchor.x, anchor.y}},
               {"anchorMax", {anchor.x, anchor.y}},
               {"anchoredPosition", {pos.x, pos.y}},
               {"sizeDelta", {size.x, size.y}}});
  for (auto& x : components) c.push_back(x);
  return {{"name", name}, {"components", c}, {"children", nlohmann::json(std::move(children))}};
}

inline nlohmann::json CanvasObject(std::vector<nlohmann::json> children, int order = 0) {
  return {{"name", "Canvas"},
          {"components", {{{"type", "UICanvas"}, {"sortingOrder", order}}, {{"type", "RectTransform"}}}},
          {"children", nlohmann::json(std::move(children))}};
}

}  // namespace bv::test
