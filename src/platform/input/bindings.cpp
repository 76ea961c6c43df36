/*
 * Merges keys, on-screen controls and the controller into one value per name and writes just the
 * changes to Input. BeginFrame collects held buttons, new presses and axis sums from the engine's
 * InputLayer, then compares them with the results it kept from its previous run.
 */
#include "platform/input/bindings.h"

#include <algorithm>

namespace bv {

std::vector<KeyBinding> InputLayer::DefaultKeys() {
  return {{"A", "Horizontal", -1},     {"Left", "Horizontal", -1}, {"D", "Horizontal", 1},
          {"Right", "Horizontal", 1},  {"W", "Jump", 0},           {"Up", "Jump", 0},
          {"Space", "Jump", 0},        {"C", "Charge", 0},         {"B", "Blink", 0},
          {"Q", "PagePrev", 0},        {"PageUp", "PagePrev", 0},  {"E", "PageNext", 0},
          {"PageDown", "PageNext", 0}, {"MouseRight", "Rope", 0}};
}

void InputLayer::SetSkillPage(int page) { Of(Engine::Current()).skillPage = std::clamp(page, 1, 10); }

void InputRouter::BeginFrame() {
  InputLayer& layer = InputLayer::Of(engine_);
  Input& in = engine_.input();
  std::map<std::string, bool, std::less<>> buttons;
  std::set<std::string, std::less<>> pressed;
  std::map<std::string, float, std::less<>> axes;
  // Names from the last run start as released, so one whose source has vanished still gets its
  // release, and an axis its return to 0.
  for (auto& [name, _] : lastButtons_) buttons[name] = false;
  for (auto& [name, _] : lastAxes_) axes[name] = 0;

  for (auto& b : layer.keys) {
    if (b.axisValue != 0) {
      float& a = axes[b.name];
      if (in.GetKey(b.key)) a += b.axisValue;
    } else {
      if (in.GetKey(b.key)) buttons[b.name] = true;
      if (in.GetKeyDown(b.key)) pressed.insert(b.name);
    }
  }
  if (layer.digitSkills) {
    // On page 2 the base is 10, so key 3 gives F13 and key 0, reached at k = 10, gives F20.
    int base = 10 * (std::clamp(layer.skillPage, 1, 10) - 1);
    for (int k = 1; k <= 10; ++k) {
      std::string name = "F" + std::to_string(base + k);
      std::string key = std::to_string(k % 10);
      bool held = in.GetKey(key);
      if (held || buttons.count(name)) buttons[name] = buttons[name] || held;
      if (in.GetKeyDown(key)) pressed.insert(name);
    }
  }
  for (auto& [name, n] : layer.virtualHeld)
    if (n > 0)
      buttons[name] = true;
    else
      buttons.emplace(name, false);
  for (auto& name : layer.padHeld) buttons[name] = true;
  pressed.insert(layer.pressedSinceLastFrame.begin(), layer.pressedSinceLastFrame.end());
  layer.pressedSinceLastFrame.clear();
  for (auto& [name, v] : layer.virtualAxes) axes[name] += v;
  for (auto& [name, v] : layer.buttonAxes) axes[name] += v;
  for (auto& [name, v] : layer.padAxes) axes[name] += v;
  // A press that is already over needs an entry too, or the loop below would miss it.
  for (auto& name : pressed) buttons.emplace(name, false);

  std::set<std::string, std::less<>> tapped;
  for (auto& [name, held] : buttons) {
    auto it = lastButtons_.find(name);
    bool was = it != lastButtons_.end() && it->second;
    bool press = pressed.count(name) > 0;
    bool on = held || press;
    if (press && was && tapped_.count(name)) {
      in.SetButton(name, false);  // the press after a tap is a press of its own
      in.SetButton(name, true);
    } else if (on != was) {
      in.SetButton(name, on);
    }
    // Such a name counts as on for this run and is released in the next, unless it is pressed or
    // held again.
    if (press && !held) tapped.insert(name);
    lastButtons_[name] = on;
  }
  tapped_.swap(tapped);
  for (auto& [name, v] : axes) {
    float c = std::clamp(v, -1.0f, 1.0f);
    auto it = lastAxes_.find(name);
    float was = it != lastAxes_.end() ? it->second : 0.0f;
    // Opposite keys cancel to 0, and two keys for one direction are clamped to a full push.
    if (c != was) in.SetAxis(name, c);
    lastAxes_[name] = c;
  }
}

}  // namespace bv
