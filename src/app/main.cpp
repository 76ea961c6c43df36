// brawlvane: the game. It opens a window; `--headless` plays it with no window, driven by a script.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "game_registry.h"
#include "lobby/server_setting.h"
#include "match/quick_start.h"
#include "platform/core/engine.h"
#include "platform/headless/runner.h"
#include "platform/render/render_system.h"
#include "platform/render/text.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_clipboard.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/sdl_window.h"
#include "platform/services/services.h"
#include "sequence/duel_quick_start.h"
#include "server/embedded.h"

namespace {

// Plays in a window until it is closed, the game quits or the script ends.
int RunWindowed(bv::Engine& engine, bv::HeadlessRunner& runner, bool scripted, const bv::WindowConfig& wc) {
  // The window lives only as long as this function, and the screenshot callback below refers to
  // it, so that callback is usable only while the loop runs.
  bv::SdlWindow window(engine);
  std::string err = window.Open(wc);
  if (!err.empty()) {
    std::fprintf(stderr, "brawlvane: cannot open a window (%s); try --headless\n", err.c_str());
    return 1;
  }
  bv::Services::Of(engine).SetClipboard(bv::SdlClipboard());
  runner.SetScreenshotter([&window, &engine](const std::filesystem::path& p) {
    std::string e = window.Screenshot(p);
    if (!e.empty()) engine.log().Write(bv::LogLevel::Error, "screenshot: " + e);
    return e.empty();
  });
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now(), next = last;
  while (window.PumpEvents() && !engine.quitRequested()) {
    auto now = Clock::now();
    // A scripted run advances through the runner rather than by measured time, and the loop ends
    // when Step returns false.
    if (scripted) {
      if (!runner.Step()) break;
    } else {
      float dt = std::chrono::duration<float>(now - last).count();
      // The limits keep one odd frame from upsetting the game: a 2 second stall advances it by 0.1
      // seconds, and the first pass, where almost no time has passed, by 0.001.
      engine.Frame(std::clamp(dt, 0.001f, 0.1f));
    }
    // Takes the time from the start of this pass, so drawing and sleeping count towards the next
    // frame's step.
    last = now;
    window.DrawAndPresent();
    // Vsync paces real displays; keep drivers without it (offscreen) near 60 frames a second.
    next += std::chrono::microseconds(16667);
    // Being slightly late leaves the deadline alone, so a frame that ends 30 ms behind is followed
    // by passes without sleep until the schedule is met again. Beyond 100 ms the backlog is
    // dropped and the schedule restarts from now.
    auto after = Clock::now();
    if (next > after)
      std::this_thread::sleep_until(next);
    else if (after - next > std::chrono::milliseconds(100))
      next = after;
  }
  return 0;
}

}  // namespace

// Setup runs in a fixed order: parse, build the engine, install its parts, choose the server,
// enter a match or scene, read the script, then play. A failure on the way prints a message and
// returns 1.
int main(int argc, char** argv) {
  CLI::App app{"Brawlvane, a 2D online stick-figure fighting game"};
  // CLI11 writes parsed values straight into these variables, so their initial values are the
  // defaults of options left out.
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
  bv::WindowConfig wc;
  app.add_flag("--fullscreen", wc.fullScreen, "Start in full-screen mode (F11 switches)");
  std::string renderer;
  app.add_option("--renderer", renderer,
                 "How a window draws: gpu (triangles on the graphics card), software (the canvas) or auto "
                 "(gpu where a display exists; headless runs always draw in software). Without it the "
                 "preference \"renderer\" decides, else auto")
      ->check(CLI::IsMember({"gpu", "software", "auto"}));
  bool noVsync = false;
  app.add_flag("--no-vsync", noVsync, "Do not wait for the display's refresh");
  std::string shotDir;
  app.add_option("--screenshot-dir", shotDir, "Where F12 writes screenshots (default: the data folder)");
  bv::QuickStartOptions quick;
  app.add_option("--level", quick.level, "Join a match in this level at once (needs --room)");
  app.add_option("--room", quick.room, "The room --level joins or creates");
  app.add_option("--name", quick.nick, "Player name for --level (default: the stored one)");
  app.add_option("--server", quick.server,
                 "Room server HOST:PORT for the whole game, kept for later starts (default: the stored "
                 "one, else this machine's)");
  app.add_flag("--offline", quick.offline, "Play --level offline");
  app.add_option("--bots", quick.bots, "Offline: fill the arena with 0 to 4 bots");
  app.add_option("--bot-level", quick.botLevel, "How well the bots play: easy, normal or hard");
  bool duel = false;
  app.add_flag("--duel", duel, "Join the sequence duel in --room at once (with --name, --server, --offline)");
  // This macro returns from main by itself, with CLI11's exit code, on --help or a bad command
  // line.
  CLI11_PARSE(app, argc, argv);

  bv::EngineConfig cfg;
  cfg.contentDir = contentDir;
  cfg.dataDir = bv::DefaultDataDir(dataDir);
  cfg.seed = seed;
  bv::Engine engine(cfg);
  // Declared after the engine, so it is destroyed first on every return below.
  bv::EngineScope scope(engine);
  // Sound comes first, before anything can play: the device, or the silent mixer without one.
  if (!headless) bv::InstallSdlAudio(engine);
  bv::InstallGame(engine);
  bv::server::InstallEmbeddedServer(engine);
  bv::SetTextRasterizer(engine, bv::CreateSdlText());
  // The server is settled before the quick starts below, which may need to connect to it.
  if (!quick.server.empty()) {
    if (std::string bad = bv::lobby::UseServerFlag(engine, quick.server); !bad.empty()) {
      std::fprintf(stderr, "brawlvane: --server: %s\n", bad.c_str());
      return 1;
    }
  } else {
    bv::lobby::ApplyChosenServer(engine);
  }

  // Refused outright, because the chain below would otherwise take the duel and silently ignore
  // the level.
  if (duel && !quick.level.empty()) {
    std::fprintf(stderr, "brawlvane: --duel and --level exclude each other\n");
    return 1;
  }
  // When this is set the quick start takes the place of loading a scene, and --scene has no
  // effect.
  bool quickStart = duel || !quick.level.empty();
  if (duel) {
    // A duel takes its room, name, server and offline flag from the shared options; the level and
    // bot settings are not passed on.
    bv::DuelStartOptions d{quick.room, quick.nick, quick.server, quick.offline};
    if (std::string err = bv::StartQuickDuel(engine, d); !err.empty()) {
      std::fprintf(stderr, "brawlvane: %s\n", err.c_str());
      return 1;
    }
  } else if (!quick.level.empty()) {
    if (std::string err = bv::StartQuickMatch(engine, quick); !err.empty()) {
      std::fprintf(stderr, "brawlvane: %s\n", err.c_str());
      return 1;
    }
  } else if (scene.empty()) {
    // Checked first because front() on an empty list is undefined.
    if (engine.content().buildScenes().empty()) {
      std::fprintf(stderr, "brawlvane: no scenes in %s\n", contentDir.c_str());
      return 1;
    }
    scene = engine.content().buildScenes().front();
  }
  // The left side short-circuits, so after a quick start LoadSceneNow is not called at all.
  if (!quickStart && !engine.LoadSceneNow(scene)) {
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
    // The whole script is parsed before the runner is made, so a syntax error stops the program
    // before any command has run.
    if (!bv::ParseScript(ss.str(), commands, &err)) {
      std::fprintf(stderr, "brawlvane: %s: %s\n", script.c_str(), err.c_str());
      return 1;
    }
  }
  // Must be worked out before the commands are moved into the runner. A script file that yields no
  // commands counts as unscripted, so a window then plays in real time as usual.
  bool scripted = !commands.empty();
  bv::HeadlessRunner runner(engine, std::move(commands));
  runner.SetDefaultDump(dump);
  if (headless) {
    runner.SetScreenshotter([&engine](const std::filesystem::path& p) {
      // With no window to capture, the picture comes from the engine's render system. A null one
      // becomes the error "no renderer", which is logged and reported to the runner as a failed
      // screenshot.
      bv::RenderSystem* rs = bv::RenderSystem::Of(engine);
      std::string e = rs ? rs->Screenshot(p) : "no renderer";
      if (!e.empty()) engine.log().Write(bv::LogLevel::Error, "screenshot: " + e);
      return e.empty();
    });
    runner.Run(maxSeconds, realtime);
  } else {
    wc.vsync = !noVsync;
    // The command line wins over the stored preference. A preference that does not parse gives a
    // warning, not a failed start, since it may come from an edited file.
    if (renderer.empty()) {
      std::string pref = engine.prefs().GetString(bv::kRendererKey);
      if (!bv::ParseRendererChoice(pref, wc.renderer))
        engine.log().Write(bv::LogLevel::Warning,
                           "render: preference renderer '" + pref + "' is not gpu, software or auto");
    } else {
      // The result can be ignored because the option's check has already limited the text to the
      // three names.
      bv::ParseRendererChoice(renderer, wc.renderer);
    }
    wc.screenshotDir = shotDir.empty() ? cfg.dataDir : std::filesystem::path(shotDir);
    // A window that failed to open ends the program here, without a dump.
    if (int rc = RunWindowed(engine, runner, scripted, wc); rc != 0) return rc;
  }
  // Written before Quit, while the engine still holds the state the run ended in. A failed write
  // makes the exit status 1.
  if (!dump.empty() && !runner.WriteDump(dump)) return 1;
  engine.Quit();
  return 0;
}
