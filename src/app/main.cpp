// brawlvane: the game. `--headless` plays it with no window, driven by a script.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "game_registry.h"
#include "platform/core/engine.h"
#include "platform/headless/runner.h"

int main(int argc, char** argv) {
  CLI::App app{"Brawlvane, a 2D online stick-figure fighting game"};
  bool headless = false, realtime = false;
  std::string scene, script, dump, dataDir, contentDir = BV_CONTENT_DIR;
  uint32_t seed = 0;
  double maxSeconds = 600;
  app.add_flag("--headless", headless, "Run with no window or audio device");
  app.add_option("--scene", scene, "Scene to start in (default: the first of the build list)");
  app.add_option("--script", script, "Headless script to drive the run");
  app.add_option("--dump", dump, "Where to write the JSON dump at the end (and for 'dump' with no file)");
  app.add_option("--seed", seed, "Seed of the engine's random numbers (0: from the clock)");
  app.add_flag("--realtime", realtime, "Pace headless frames to the clock");
  app.add_option("--max-seconds", maxSeconds, "Stop a headless run after this much game time");
  app.add_option("--data-dir", dataDir, "Folder for the save file and preferences");
  app.add_option("--content-dir", contentDir, "Folder of the game's scenes and templates");
  CLI11_PARSE(app, argc, argv);

  bv::EngineConfig cfg;
  cfg.contentDir = contentDir;
  cfg.dataDir = bv::DefaultDataDir(dataDir);
  cfg.seed = seed;
  bv::Engine engine(cfg);
  bv::EngineScope scope(engine);
  bv::InstallGame(engine);

  if (scene.empty()) {
    if (engine.content().buildScenes().empty()) {
      std::fprintf(stderr, "brawlvane: no scenes in %s\n", contentDir.c_str());
      return 1;
    }
    scene = engine.content().buildScenes().front();
  }
  if (!engine.LoadSceneNow(scene)) {
    std::fprintf(stderr, "brawlvane: cannot load scene '%s' (see the log above)\n", scene.c_str());
    return 1;
  }

  std::vector<bv::ScriptCommand> commands;
  if (!script.empty()) {
    std::ifstream in(script);
    if (!in) {
      std::fprintf(stderr, "brawlvane: cannot read script %s\n", script.c_str());
      return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string err;
    if (!bv::ParseScript(ss.str(), commands, &err)) {
      std::fprintf(stderr, "brawlvane: %s: %s\n", script.c_str(), err.c_str());
      return 1;
    }
  }
  if (!headless) engine.log().Write(bv::LogLevel::Info, "no window backend in this build yet; running headless");
  bv::HeadlessRunner runner(engine, std::move(commands));
  runner.SetDefaultDump(dump);
  runner.Run(maxSeconds, realtime || (!headless && script.empty()));
  if (!dump.empty() && !runner.WriteDump(dump)) return 1;
  engine.Quit();
  return 0;
}
