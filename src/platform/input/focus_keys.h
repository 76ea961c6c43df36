// Keys across a change of the window's focus. When the window loses the focus the window system
// releases every held key in the same batch of events; those releases are not the player's, so the
// keys stay held while the window is away and are settled against the keyboard when it returns.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace bv {

class FocusKeys {
 public:
  using Apply = std::function<void(const std::string& key, bool down)>;
  explicit FocusKeys(Apply apply) : apply_(std::move(apply)) {}

  // Events of one batch, in order. A release waits for the end of the batch (or for the next
  // press of the same key, so one key's events keep their order).
  void KeyDown(const std::string& key);
  void KeyUp(const std::string& key);
  // The releases waiting in this batch were the window system's: the keys stay held.
  void FocusLost();
  // Keys kept held that are no longer down on the keyboard are released now.
  void FocusGained(const std::function<bool(const std::string&)>& isDown);
  // Applies the releases still waiting.
  void EndBatch();

  const std::set<std::string>& keptHeld() const { return kept_; }

 private:
  Apply apply_;
  std::vector<std::string> waiting_;
  std::set<std::string> kept_;
};

}  // namespace bv
