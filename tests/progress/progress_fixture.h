// An engine whose persistent data path is a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "../support/temp_dir.h"
#include "game_registry.h"
#include "platform/core/engine.h"
#include "progress/game_control.h"

namespace bv::test {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// bytes can be read back as soon as this returns.
inline void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = FreshTempDir("progress");
    EngineConfig cfg;
    cfg.seed = 3;
    cfg.echoLog = false;
    cfg.dataDir = dir;
    engine = std::make_unique<Engine>(cfg);
    // The engine must exist before it can be made current, and the scope stays open for the whole
    // test because GameControl::control() depends on the current engine.
    scope = std::make_unique<EngineScope>(*engine);
    InstallGame(*engine);
    engine->log().StartCapture();
    engine->content().AddTemplate("Record",
                                  {{"components", {{{"type", "GameControl"}, {"playerLevel", 1}}}}});
  }
  void TearDown() override {
    // The reverse of SetUp: the scope refers to the engine, so it goes first, and the folder is
    // removed once the engine is gone.
    scope.reset();
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  // A GameControl object that has woken and started (it loads the file when it starts).
  GameControl& Started() {
    GameObject* go = engine->Instantiate("Record");
    EXPECT_TRUE(go);
    engine->Frame(1.0f / 60);
    return *go->GetComponent<GameControl>();
  }
  std::filesystem::path file() const { return dir / "playerInfo20.dat"; }
  bool Logged(const std::string& fragment) const { return engine->log().Contains(fragment, LogLevel::Error); }

  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineScope> scope;
};

}  // namespace bv::test
