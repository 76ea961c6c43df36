/*
 * Turns script text into commands and plays them against an engine at a fixed time step.
 * ParseScript checks the whole text first, so HeadlessRunner works on ready commands and keeps its
 * place in pc_. A call to Step lets go of the last taps, runs commands until one waits, then
 * advances the engine by one frame; Run repeats this until the script, the time limit or the
 * engine ends it. Waits are kept as a target time or frame number, which later steps compare with
 * the engine's clock.
 */
#include "platform/headless/runner.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/dump.h"
#include "platform/core/json_text.h"
#include "platform/core/prefs.h"

namespace bv {

// Commands are appended to out, which is not cleared; after a bad line it still holds those from
// the lines before.
bool ParseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string* error) {
  using Op = ScriptCommand::Op;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    // The cut is made before the command is known, so '#' also ends the text of type and log.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream ls(raw);
    std::string cmd;
    if (!(ls >> cmd)) continue;
    ScriptCommand c{Op::Quit, "", 0, 0, 0, lineNo};
    std::string rest;
    auto needName = [&]() -> bool {
      if (!(ls >> c.name)) return false;
      return true;
    };
    // Drops the spaces before the text but keeps those inside and after it.
    auto restOfLine = [&] {
      std::getline(ls, rest);
      size_t b = rest.find_first_not_of(' ');
      return b == std::string::npos ? std::string() : rest.substr(b);
    };
    if (cmd == "press" || cmd == "release" || cmd == "tap" || cmd == "keydown" || cmd == "keyup" ||
        cmd == "keytap") {
      if (!needName()) return fail(cmd + " needs a name");
      c.op = cmd == "press"     ? Op::Press
             : cmd == "release" ? Op::Release
             : cmd == "tap"     ? Op::Tap
             : cmd == "keydown" ? Op::KeyDown
             : cmd == "keyup"   ? Op::KeyUp
                                : Op::KeyTap;
    } else if (cmd == "axis") {
      c.op = Op::Axis;
      if (!needName() || !(ls >> c.value)) return fail("axis needs a name and a value");
    } else if (cmd == "pointer") {
      c.op = Op::Pointer;
      std::string mode;
      if (!(ls >> c.value >> c.value2)) return fail("pointer needs X and Y");
      ls >> mode;
      if (mode.empty() || mode == "move")
        c.pointerMode = 0;
      else if (mode == "down")
        c.pointerMode = 1;
      else if (mode == "up")
        c.pointerMode = 2;
      else
        return fail("pointer mode must be down, up or move");
    } else if (cmd == "type") {
      c.op = Op::Type;
      c.name = restOfLine();
    } else if (cmd == "wait") {
      std::string amount;
      if (!(ls >> amount)) return fail("wait needs an amount");
      std::string unit;
      ls >> unit;
      // The unit may stand apart or be stuck to the number. "wait 30f" sets frames, loses its last
      // letter below and is stored as 30 frames; "wait 1.5s" becomes 1.5 seconds.
      bool frames = unit == "frames" || unit == "f" || (!amount.empty() && amount.back() == 'f');
      if (!amount.empty() && (amount.back() == 'f' || amount.back() == 's')) amount.pop_back();
      try {
        size_t used = 0;
        c.value = std::stof(amount, &used);
        // std::stof stops at the first character it can't use, so "1.5x" is caught by used being 3
        // and the length 4. Text without a number throws and ends in the same message.
        if (used != amount.size() || c.value < 0) return fail("bad wait amount");
      } catch (...) {
        return fail("bad wait amount");
      }
      c.op = frames ? Op::WaitFrames : Op::WaitSeconds;
    } else if (cmd == "dump" || cmd == "screenshot") {
      c.op = cmd == "dump" ? Op::Dump : Op::Screenshot;
      // The name may be left out: WriteDump then uses the default path, and a screenshot goes to
      // screenshot.png.
      ls >> c.name;
    } else if (cmd == "load") {
      c.op = Op::Load;
      if (!needName()) return fail("load needs a scene name");
    } else if (cmd == "log") {
      c.op = Op::Log;
      c.name = restOfLine();
    } else if (cmd == "quit") {
      c.op = Op::Quit;
    } else {
      return fail("unknown command '" + cmd + "'");
    }
    std::string extra;
    // Type and log have already taken the rest of their line. For the others, a leftover word is
    // an error, so a mistyped line does not pass unnoticed.
    if (c.op != Op::Type && c.op != Op::Log && (ls >> extra)) return fail("unexpected '" + extra + "'");
    out.push_back(std::move(c));
  }
  return true;
}

HeadlessRunner::HeadlessRunner(Engine& engine, std::vector<ScriptCommand> script)
    : engine_(engine), script_(std::move(script)) {}

// An empty path means the default one. With neither set it returns false without logging; a failed
// write is logged.
bool HeadlessRunner::WriteDump(const std::filesystem::path& p) {
  std::filesystem::path target = p.empty() ? defaultDump_ : p;
  if (target.empty()) return false;
  std::string err = WriteFileAtomic(target, JsonText(DumpScene(engine_), 2) + "\n");
  if (!err.empty()) {
    engine_.log().Write(LogLevel::Error, "dump: " + err);
    return false;
  }
  return true;
}

bool HeadlessRunner::Step() {
  using Op = ScriptCommand::Op;
  if (finished_) return false;
  EngineScope scope(engine_);
  Input& in = engine_.input();
  // Taps from the last frame come up now.
  for (auto& n : tapped_) in.SetButton(n, false);
  for (auto& n : keyTapped_) in.SetKey(n, false);
  // Cleared on each step, even during a wait, so a tap followed by a long wait is still held for
  // just one frame.
  tapped_.clear();
  keyTapped_.clear();

  // The small tolerance keeps a sum of frame times that falls a hair short of the target from
  // costing an extra frame.
  bool waiting = (waitUntil_ >= 0 && engine_.time().time + 1e-9 < waitUntil_) ||
                 (waitFrames_ > 0 && engine_.time().frameCount < waitFrames_);
  if (!waiting) {
    waitUntil_ = -1;
    waitFrames_ = 0;
  }
  // Commands up to the next wait all take effect in the same frame, so "press" lines in a row go
  // down together.
  while (!waiting && pc_ < script_.size()) {
    const ScriptCommand& c = script_[pc_++];
    waitUntil_ = -1;
    waitFrames_ = 0;
    switch (c.op) {
      case Op::Press:
        in.SetButton(c.name, true);
        break;
      case Op::Release:
        in.SetButton(c.name, false);
        break;
      case Op::Tap:
        in.SetButton(c.name, true);
        tapped_.push_back(c.name);
        break;
      case Op::Axis:
        in.SetAxis(c.name, c.value);
        break;
      case Op::KeyDown:
        in.SetKey(c.name, true);
        break;
      case Op::KeyUp:
        in.SetKey(c.name, false);
        break;
      case Op::KeyTap:
        in.SetKey(c.name, true);
        keyTapped_.push_back(c.name);
        break;
      case Op::Pointer:
        // A move hands the current RawPointer() back instead of a new down or up state.
        in.SetPointer({c.value, c.value2}, c.pointerMode == 0 ? in.RawPointer() : c.pointerMode == 1);
        break;
      case Op::Type:
        in.SetTyped(c.name);
        break;
      case Op::WaitSeconds:
        waitUntil_ = engine_.time().time + c.value;
        // Ends the loop even for "wait 0", which therefore lets one frame pass; "wait 0f" does not
        // and goes straight on.
        waiting = true;
        break;
      case Op::WaitFrames:
        // Stored as an absolute frame number: 30 frames asked for at frame 100 wait for frame 130.
        // A fraction is cut off.
        waitFrames_ = engine_.time().frameCount + static_cast<uint64_t>(c.value);
        waiting = c.value > 0;
        break;
      case Op::Dump:
        WriteDump(c.name);
        break;
      case Op::Screenshot:
        if (!screenshot_ || !screenshot_(c.name.empty() ? "screenshot.png" : c.name))
          engine_.log().Write(LogLevel::Warning, "screenshot: no drawing backend in this run");
        break;
      case Op::Load:
        engine_.LoadScene(c.name);
        break;
      case Op::Log:
        engine_.log().Write(LogLevel::Info, "script: " + c.name);
        break;
      case Op::Quit:
        finished_ = true;
        // Leaves before Frame, so quit adds no frame after the commands that precede it.
        return false;
    }
  }
  // Game time moves by the same step however long the frame really took.
  engine_.Frame(kFrame);
  if (engine_.quitRequested()) finished_ = true;
  return !finished_;
}

void HeadlessRunner::Run(double maxSeconds, bool realtime) {
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now();
  while (!finished_) {
    // A wait at the end of the script still counts as pending, so its frames are played before the
    // run ends.
    bool scriptOver = pc_ >= script_.size() && waitUntil_ < 0 && waitFrames_ == 0;
    // With an empty script there is nothing to finish, so the run goes on to maxSeconds or until
    // the engine asks to quit.
    if (scriptOver && !script_.empty()) break;
    // Compared with the engine's own time, not with the time since Run was called.
    if (engine_.time().time >= maxSeconds) break;
    if (!Step()) break;
    if (realtime) {
      // The deadline moves on by a fixed amount instead of being counted from now, so a slow frame
      // is made up by shorter sleeps after it.
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
  }
  finished_ = true;
}

}  // namespace bv
