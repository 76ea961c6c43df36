// brawlvane-save: shows and edits a player's save file, for players and support.
//   brawlvane-save show FILE              the 112 values as one JSON object
//   brawlvane-save set FILE NAME=VALUE... change fields, rewrite the file as the game saves it
//   brawlvane-save new FILE               a record with the first-run values
// Exit status 0 on success, 1 with a one-line message otherwise.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "game_registry.h"
#include "platform/core/engine.h"
#include "platform/core/json_text.h"
#include "progress/game_control.h"
#include "progress/save_edit.h"
#include "progress/save_file.h"

namespace {

// Returns the failing exit status, so main can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "brawlvane-save: %s\n", message.c_str());
  return 1;
}

// Fills out only when the file was loaded and error only when it was not. A missing file is a
// failure here, so show and set do not create one.
bool ReadExisting(const std::string& file, bv::PlayerData& out, std::string* error) {
  bv::SaveFileRead r = bv::ReadSaveFile(file);
  switch (r.status) {
    case bv::SaveFileRead::Loaded:
      out = r.data;
      return true;
    case bv::SaveFileRead::Missing:
      *error = "no save file at " + file;
      return false;
    default:
      *error = r.error;
      return false;
  }
}

// The values the GameControl template gives a player before any save exists.
bool FirstRunValues(const std::string& contentDir, bv::PlayerData& out, std::string* error) {
  // The starting values come from a template, so a complete engine with the game installed is
  // built just to instantiate it.
  bv::EngineConfig cfg;
  cfg.contentDir = contentDir;
  cfg.echoLog = false;
  bv::Engine engine(cfg);
  bv::EngineScope scope(engine);
  bv::InstallGame(engine);
  // Capture starts before the template is instantiated, so that errors logged while making it can
  // be added to the message below.
  engine.log().StartCapture();
  bv::GameObject* go = engine.Instantiate("GameControl");
  // A template that cannot be made and one without the component both end as null here and share
  // one error path.
  auto* gc = go ? go->GetComponent<bv::GameControl>() : nullptr;
  if (!gc) {
    *error = "cannot make the first-run record from the GameControl template in " + contentDir;
    for (auto& line : engine.log().Captured())
      if (line.level == bv::LogLevel::Error) *error += ": " + line.text;
    return false;
  }
  // Copied out because the component goes away with the local engine on return.
  out = *gc;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Shows and edits a Brawlvane save file"};
  // Exactly one subcommand must be given, so once show and set are ruled out below, what remains
  // is new.
  app.require_subcommand(1);
  // All three subcommands bind their FILE to this one variable, which works because only one of
  // them can be parsed.
  std::string file, contentDir = BV_CONTENT_DIR;
  std::vector<std::string> assignments;
  bool force = false;

  auto* show = app.add_subcommand("show", "Print the 112 values as one JSON object keyed by field name");
  show->add_option("FILE", file, "Save file")->required();
  auto* set = app.add_subcommand("set", "Change fields and rewrite the file");
  set->add_option("FILE", file, "Save file")->required();
  set->add_option("ASSIGNMENTS", assignments, "NAME=VALUE (true/false for bools, decimal for ints)")
      ->required();
  auto* make = app.add_subcommand("new", "Write a record with the first-run values");
  make->add_option("FILE", file, "Save file")->required();
  make->add_flag("--force", force, "Replace an existing file");
  make->add_option("--content-dir", contentDir, "Folder of the game's scenes and templates");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(e.what());
  }

  std::string error;
  if (show->parsed()) {
    bv::PlayerData data;
    if (!ReadExisting(file, data, &error)) return Fail(error);
    std::cout << bv::JsonText(bv::PlayerDataToJson(data), 2) << "\n";
    return 0;
  }
  if (set->parsed()) {
    bv::PlayerData data;
    if (!ReadExisting(file, data, &error)) return Fail(error);
    for (auto& a : assignments)
      if (!bv::ApplyAssignment(data, a, &error)) return Fail(error + "; nothing changed");
    if (error = bv::WriteSaveFile(file, data); !error.empty()) return Fail(error);
    return 0;
  }
  std::error_code ec;
  if (!force && std::filesystem::exists(file, ec))
    return Fail(file + " already exists; use --force to replace it");
  bv::PlayerData data;
  if (!FirstRunValues(contentDir, data, &error)) return Fail(error);
  if (error = bv::WriteSaveFile(file, data); !error.empty()) return Fail(error);
  return 0;
}
