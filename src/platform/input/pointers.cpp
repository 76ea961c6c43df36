#include "platform/input/pointers.h"

namespace bv {

void Touches::Set(Engine& e, int64_t finger, Vec2 screen, bool down) {
  uint64_t now = e.input().frame();
  // Fingers lifted in an earlier frame are forgotten.
  for (auto it = fingers_.begin(); it != fingers_.end();)
    it = (!it->second.held && it->second.upFrame < now) ? fingers_.erase(it) : std::next(it);
  Finger& f = fingers_[finger];
  f.pos = screen;
  if (down && !f.held) f.downFrame = now;
  if (!down && f.held) f.upFrame = now;
  f.held = down;
}

std::vector<PointerSample> Touches::Samples(const Engine& ce) const {
  auto& e = const_cast<Engine&>(ce);
  const Input& in = e.input();
  uint64_t now = in.frame();
  std::vector<PointerSample> out;
  // Raw: the UI hands pointers to whatever captures input, so it sees them through the capture.
  if (in.RawPointer() || in.RawPointerDown() || in.RawPointerUp())
    out.push_back(
        {kMousePointer, in.pointerPosition(), in.RawPointer(), in.RawPointerDown(), in.RawPointerUp()});
  for (auto& [id, f] : fingers_) {
    bool up = f.upFrame == now;
    if (!f.held && !up) continue;
    out.push_back({id, f.pos, f.held, f.downFrame == now, up});
  }
  return out;
}

}  // namespace bv
