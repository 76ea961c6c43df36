#include "platform/core/input.h"

namespace bv {

void Input::EndFrame() {
  ++frame_;
  std::vector<Pending> waiting;
  waiting.swap(pending_);
  for (auto& p : waiting)
    if (p.pointer)
      SetPointer(p.position, p.down);
    else
      Set(*p.map, p.name, p.down);
}

bool Input::Waits(const Map& m, std::string_view name, bool down) const {
  for (auto& p : pending_)
    if (p.map == &m && p.name == name) return true;  // keeps the order of one name's events
  auto it = m.find(name);
  // A second press inside one frame.
  return it != m.end() && down && !it->second.held && it->second.downFrame == frame_;
}

void Input::Set(Map& m, std::string_view name, bool down) {
  if (Waits(m, name, down)) {
    pending_.push_back({&m, std::string(name), down, false, {}});
    return;
  }
  Apply(m, name, down);
}

void Input::Apply(Map& m, std::string_view name, bool down) {
  auto it = m.find(name);
  if (it == m.end()) it = m.emplace(std::string(name), State{}).first;
  State& s = it->second;
  if (down && !s.held) {
    s.downFrame = frame_;
    s.swallowed = captured_ || (textFocus_ && &m == &keys_ && name != "Pointer");
  }
  if (!down && s.held) s.upFrame = frame_;
  s.held = down;
}

void Input::Swallow(Map& m, std::string_view name) {
  auto it = m.find(name);
  if (it != m.end()) it->second.swallowed = true;
}

void Input::SetCaptured(bool on) {
  if (on == captured_) return;
  captured_ = on;
  if (!on) return;
  // What is held now was pressed for the game underneath; its release must not reach the game either.
  for (Map* m : {&buttons_, &keys_})
    for (auto& [_, s] : *m)
      if (s.held) s.swallowed = true;
  typed_.clear();
}

void Input::SetTextFocus(bool on) {
  if (on == textFocus_) return;
  textFocus_ = on;
  if (!on) return;
  // A key held as the field takes the focus (walking on, say) stops reaching the game too.
  for (auto& [name, s] : keys_)
    if (s.held && name != "Pointer") s.swallowed = true;
}

const Input::State* Input::Find(const Map& m, std::string_view n, bool raw) const {
  auto it = m.find(n);
  if (it == m.end()) return nullptr;
  if (!raw && (captured_ || it->second.swallowed)) return nullptr;
  if (!raw && textFocus_ && &m == &keys_ && n != "Pointer") return nullptr;
  return &it->second;
}

bool Input::WentDown(const Map& m, std::string_view n, bool raw) const {
  const State* s = Find(m, n, raw);
  return s && s->downFrame == frame_;
}
bool Input::Held(const Map& m, std::string_view n, bool raw) const {
  const State* s = Find(m, n, raw);
  return s && s->held;
}
bool Input::WentUp(const Map& m, std::string_view n, bool raw) const {
  const State* s = Find(m, n, raw);
  return s && s->upFrame == frame_;
}

float Input::GetAxis(std::string_view name) const {
  if (captured_) return 0;
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::SetPointer(Vec2 screen, bool down) {
  if (Waits(keys_, "Pointer", down)) {
    pending_.push_back({&keys_, "Pointer", down, true, screen});
    return;
  }
  pointer_ = screen;
  Apply(keys_, "Pointer", down);
}

void Input::SetTyped(std::string text) {
  if (captured_) return;  // typed into the modal element, not a field under it
  typed_ += text;
  typedFrame_ = frame_;
}

std::string Input::TakeTyped() {
  std::string t;
  t.swap(typed_);
  return t;
}

}  // namespace bv
