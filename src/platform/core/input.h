// The input state game code reads: named virtual buttons and axes, keyboard keys and the pointer.
// Backends (the window, the on-screen controls, the headless script) set it; edges are per frame.
// Presses are queued between frames: a down and up inside one frame still reads as went down (and
// went up) in that frame, and a second press of the same name in one frame waits for the next, so
// every press is seen once.
//
// A modal element on top of the screen (a full-screen advertisement) captures input: while it is
// up game code reads nothing, and whatever was held or pressed meanwhile stays swallowed until it
// is released, so nothing pressed under the capture fires once it ends. The Raw reads see through
// it, for the UI's own pointer pass and the element that holds the capture.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace bv {

class Input {
 public:
  // Called by the engine at the end of each frame: what backends set from now on belongs to the
  // next frame.
  void EndFrame();

  // ---- written by backends ----
  void SetButton(std::string_view name, bool down) { Set(buttons_, name, down); }
  void SetAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }
  void SetKey(std::string_view key, bool down) { Set(keys_, key, down); }
  void SetPointer(Vec2 screen, bool down);
  void SetTyped(std::string text);

  // ---- the text focus ----
  // While a text field has the focus the keyboard types into it: game code reads no key, and a key
  // pressed meanwhile stays swallowed until it is released. The pointer is not a key here.
  void SetTextFocus(bool on);
  bool textFocus() const { return textFocus_; }

  // ---- the modal capture ----
  void SetCaptured(bool on);
  bool captured() const { return captured_; }
  // This press of the pointer belongs to something drawn over the UI: game code does not see it.
  void SwallowPointer() { Swallow(keys_, "Pointer"); }

  // ---- read by game code ----
  bool GetButtonDown(std::string_view name) const { return WentDown(buttons_, name); }
  bool GetButton(std::string_view name) const { return Held(buttons_, name); }
  bool GetButtonUp(std::string_view name) const { return WentUp(buttons_, name); }
  float GetAxis(std::string_view name) const;
  bool GetKeyDown(std::string_view key) const { return WentDown(keys_, key); }
  bool GetKey(std::string_view key) const { return Held(keys_, key); }
  bool GetKeyUp(std::string_view key) const { return WentUp(keys_, key); }
  Vec2 pointerPosition() const { return pointer_; }  // screen pixels, origin bottom-left
  bool GetPointerDown() const { return WentDown(keys_, "Pointer"); }
  bool GetPointer() const { return Held(keys_, "Pointer"); }
  bool GetPointerUp() const { return WentUp(keys_, "Pointer"); }
  // Text typed this frame (for focused input fields).
  std::string TakeTyped();
  uint64_t frame() const { return frame_; }

  bool RawKeyDown(std::string_view key) const { return WentDown(keys_, key, true); }
  bool RawKey(std::string_view key) const { return Held(keys_, key, true); }
  bool RawKeyUp(std::string_view key) const { return WentUp(keys_, key, true); }
  bool RawPointerDown() const { return RawKeyDown("Pointer"); }
  bool RawPointer() const { return RawKey("Pointer"); }
  bool RawPointerUp() const { return RawKeyUp("Pointer"); }

 private:
  struct State {
    bool held = false;
    uint64_t downFrame = ~0ull;
    uint64_t upFrame = ~0ull;
    bool swallowed = false;  // until its next press
  };
  using Map = std::map<std::string, State, std::less<>>;
  // An event that belongs to a later frame than the one being set.
  struct Pending {
    Map* map;
    std::string name;
    bool down;
    bool pointer;
    Vec2 position;
  };
  bool Waits(const Map& m, std::string_view name, bool down) const;
  void Apply(Map& m, std::string_view name, bool down);
  void Set(Map& m, std::string_view name, bool down);
  void Swallow(Map& m, std::string_view name);
  const State* Find(const Map& m, std::string_view n, bool raw) const;
  bool WentDown(const Map& m, std::string_view n, bool raw = false) const;
  bool Held(const Map& m, std::string_view n, bool raw = false) const;
  bool WentUp(const Map& m, std::string_view n, bool raw = false) const;

  uint64_t frame_ = 0;
  Map buttons_, keys_;
  std::vector<Pending> pending_;
  std::map<std::string, float, std::less<>> axes_;
  Vec2 pointer_{};
  std::string typed_;
  uint64_t typedFrame_ = 0;
  bool captured_ = false;
  bool textFocus_ = false;
};

}  // namespace bv
