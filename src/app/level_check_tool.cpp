// brawlvane-check-levels: the level check a designer runs after editing a map.
//   brawlvane-check-levels [--content DIR] [MAP ...]
// MAP is a level's name (Level3) or a .tmj file named after its level; none checks every level.
// Prints one line per finding, naming the object, and a summary per map. Exit status 0 when every
// map passes, 1 when one has findings, 2 when the fighter cannot be measured.
#include <unistd.h>
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game_registry.h"
#include "level/level_check.h"
#include "level/level_map.h"
#include "match/fighter_reach.h"
#include "platform/core/engine.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  CLI::App app{"Checks level maps: reachability from the spawn points, solids, hazards next to spawns"};
  std::string content = BV_CONTENT_DIR;
  std::vector<std::string> maps;
  app.add_option("--content", content, "the game's data folder (project.json, maps/, templates/)");
  app.add_option("maps", maps, "level names (Level3) or map files; none: every level");
  CLI11_PARSE(app, argc, argv);

  std::error_code ec;
  const fs::path data = fs::temp_directory_path() / ("bv-check-levels-" + std::to_string(::getpid()));
  fs::create_directories(data, ec);
  int status = 0;
  {
    bv::EngineConfig cfg;
    cfg.contentDir = content;
    cfg.dataDir = data;
    cfg.seed = 1;
    cfg.echoLog = false;
    bv::Engine engine(cfg);
    bv::EngineScope scope(engine);
    bv::InstallGame(engine);

    std::vector<fs::path> files;
    if (maps.empty())
      for (int k = 1; k <= bv::kLevelCount; ++k)
        files.push_back(fs::path(content) / "maps" / ("Level" + std::to_string(k) + ".tmj"));
    for (auto& m : maps)
      files.push_back(m.ends_with(".tmj") ? fs::path(m) : fs::path(content) / "maps" / (m + ".tmj"));

    bv::FighterReach fighter;
    std::string err;
    if (!bv::MeasureFighterReach(engine, "Level1", fighter, &err)) {
      std::fprintf(stderr, "brawlvane-check-levels: cannot measure the fighter: %s\n", err.c_str());
      status = 2;
    }
    std::printf("fighter: jump %.2f, reach %.2f world units\n", fighter.jump, fighter.reach);
    for (auto& f : files) {
      if (status == 2) break;
      std::ifstream in(f);
      std::stringstream text;
      text << in.rdbuf();
      nlohmann::json map = nlohmann::json::parse(text.str(), nullptr, false);
      bv::LevelCheckResult r;
      if (!in)
        r.findings.push_back(f.string() + ": cannot be opened");
      else if (map.is_discarded())
        r.findings.push_back(f.string() + ": is not valid JSON");
      else
        r = bv::CheckLevelLayout(engine, f.stem().string(), f.string(), map, fighter);
      for (auto& line : r.findings) std::printf("  %s\n", line.c_str());
      std::printf(
          "%s %s: %d spawn points, %d drop points, %d pick-ups and finish, %d surfaces, %zu findings\n",
          r.findings.empty() ? "ok  " : "FAIL", f.stem().string().c_str(), r.spawns, r.drops, r.targets,
          r.surfaces, r.findings.size());
      if (!r.findings.empty()) status = 1;
    }
  }
  fs::remove_all(data, ec);
  return status;
}
