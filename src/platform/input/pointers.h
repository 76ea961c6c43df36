// Every pointer on the screen this frame: the mouse (or the runner's pointer) from Input, and each
// finger of a touch screen. Positions are screen pixels, origin bottom left.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

struct PointerSample {
  int64_t id = 0;  // kMousePointer for the mouse, otherwise the finger
  Vec2 position;
  bool held = false;
  bool wentDown = false;
  bool wentUp = false;
};

constexpr int64_t kMousePointer = -1;

// Fingers as the window backend reports them.
class Touches {
 public:
  void Set(Engine& e, int64_t finger, Vec2 screen, bool down);
  // The mouse first, then fingers that are down or went up this frame.
  std::vector<PointerSample> Samples(const Engine& e) const;
  static Touches& Of(Engine& e) { return e.Statics<Touches>(); }

 private:
  struct Finger {
    Vec2 pos;
    bool held = false;
    uint64_t downFrame = ~0ull, upFrame = ~0ull;
  };
  std::map<int64_t, Finger> fingers_;
};

}  // namespace bv
