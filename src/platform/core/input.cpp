#include "platform/core/input.h"

namespace bv {

void Input::Set(Map& m, std::string_view name, bool down) {
  auto it = m.find(name);
  if (it == m.end()) it = m.emplace(std::string(name), State{}).first;
  State& s = it->second;
  if (down && !s.held) s.downFrame = frame_;
  if (!down && s.held) s.upFrame = frame_;
  s.held = down;
}

bool Input::WentDown(const Map& m, std::string_view n) const {
  auto it = m.find(n);
  return it != m.end() && it->second.downFrame == frame_;
}
bool Input::Held(const Map& m, std::string_view n) const {
  auto it = m.find(n);
  return it != m.end() && it->second.held;
}
bool Input::WentUp(const Map& m, std::string_view n) const {
  auto it = m.find(n);
  return it != m.end() && it->second.upFrame == frame_;
}

float Input::GetAxis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::SetPointer(Vec2 screen, bool down) {
  pointer_ = screen;
  Set(keys_, "Pointer", down);
}

std::string Input::TakeTyped() {
  std::string t;
  t.swap(typed_);
  return t;
}

}  // namespace bv
