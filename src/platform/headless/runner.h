// The headless runner: plays the game with no window or audio device, frame by frame at 1/60 s
// of game time, driven by a script.
//
// Script commands, one per line ('#' starts a comment):
//   press NAME            virtual button goes down this frame and stays held
//   release NAME          virtual button goes up this frame
//   tap NAME              down this frame, up the next
//   axis NAME VALUE       sets a named axis (for example "axis Horizontal -1")
//   keydown KEY / keyup KEY / keytap KEY    keyboard keys (Escape, Space, W, A, S, D, ...)
//   pointer X Y down|up|move               the pointer in screen pixels
//   type TEXT             text typed into the focused input field
//   wait N                N seconds of game time ("wait 1.5", "wait 1.5s") or frames ("wait 30f")
//   dump FILE             writes the JSON dump
//   screenshot FILE       writes a PNG of the frame (needs a drawing backend)
//   load SCENE            loads a scene at the end of the frame
//   log TEXT              writes a line to the log
//   quit                  ends the run
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

struct ScriptCommand {
  enum class Op { Press, Release, Tap, Axis, KeyDown, KeyUp, KeyTap, Pointer, Type, WaitSeconds, WaitFrames,
                  Dump, Screenshot, Load, Log, Quit };
  Op op;
  std::string name;  // button, key, file, scene, text
  float value = 0;   // axis value, seconds, frames, pointer x
  float value2 = 0;  // pointer y
  int pointerMode = 0;  // 0 move, 1 down, 2 up
  int line = 0;
};

// Parses a script; on a bad line returns false with "line N: what" in *error.
bool ParseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string* error);

class HeadlessRunner {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  HeadlessRunner(Engine& engine, std::vector<ScriptCommand> script);

  // Runs script commands that are due, then one frame. Returns false once the run is over.
  bool Step();
  // Runs to the end of the script (or maxSeconds of game time when the script never quits).
  void Run(double maxSeconds, bool realtime);

  // Where "dump" without a file and the final dump go.
  void SetDefaultDump(std::filesystem::path p) { defaultDump_ = std::move(p); }
  // Set by a drawing backend; returns false when no frame could be written.
  void SetScreenshotter(std::function<bool(const std::filesystem::path&)> f) { screenshot_ = std::move(f); }
  bool finished() const { return finished_; }
  bool WriteDump(const std::filesystem::path& p);

 private:
  Engine& engine_;
  std::vector<ScriptCommand> script_;
  size_t pc_ = 0;
  double waitUntil_ = -1;
  uint64_t waitFrames_ = 0;
  std::vector<std::string> tapped_, keyTapped_;
  bool finished_ = false;
  std::filesystem::path defaultDump_;
  std::function<bool(const std::filesystem::path&)> screenshot_;
};

}  // namespace bv
