// A small engine with in-memory content for the core tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game_registry.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace bv::test {

// Records the hooks that reach it, in order, into a shared journal.
class Probe : public Behaviour {
  BV_BEHAVIOUR(Probe)
 public:
  std::string label = "p";
  // Null until Awake points it at the string vector held in the engine's statics, which all probes
  // of that engine share and EngineTest::journal() reads.
  std::vector<std::string>* journal = nullptr;
  static void Describe(Fields<Probe>& f) {
    f.Field("label", &Probe::label);
    f.Method("Ping", &Probe::Ping);
  }
  // Writes entries such as "a:Awake", with the label as it is at that moment; changing the label
  // later does not rename earlier entries. Without a journal the note is dropped.
  void Note(const std::string& what) {
    if (journal) journal->push_back(label + ":" + what);
  }
  // The journal has to be set before Note, or the Awake entry would be lost.
  void Awake() override { journal = &Engine::Current().Statics<std::vector<std::string>>(); Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("Quit"); }
  void OnTriggerEnter2D(Collider2D&) override { Note("TriggerEnter"); }
  void OnTriggerExit2D(Collider2D&) override { Note("TriggerExit"); }
  void OnCollisionEnter2D(const Collision2D&) override { Note("CollisionEnter"); }
  void OnCollisionExit2D(const Collision2D&) override { Note("CollisionExit"); }
  void Ping() { Note("Ping"); }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig cfg;
    // A fixed seed makes tests that draw from the engine's random numbers repeat the same choices.
    cfg.seed = 7;
    cfg.echoLog = false;
    engine = std::make_unique<Engine>(cfg);
    scope = std::make_unique<EngineScope>(*engine);
    InstallGame(*engine);
    // Lets templates and scenes create a probe by the type name "Probe".
    engine->registry().Register<Probe>();
    engine->log().StartCapture();
  }
  void TearDown() override {
    // The scope was made on the engine, so it must go while the engine still exists.
    scope.reset();
    engine.reset();
  }
  std::vector<std::string>& journal() { return engine->Statics<std::vector<std::string>>(); }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) engine->Frame(dt);
  }
  // Entries of the journal that start with a label.
  std::vector<std::string> Of(const std::string& label) {
    std::vector<std::string> out;
    // The colon is part of the match, so label "2" does not pick up "2b:Awake". The prefix is cut
    // off: "a:Awake" comes back as "Awake".
    for (auto& e : journal())
      if (e.rfind(label + ":", 0) == 0) out.push_back(e.substr(label.size() + 1));
    return out;
  }

  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineScope> scope;
};

}  // namespace bv::test
