/*
 * Presses reach apply_ at once, while releases sit in waiting_ until EndBatch applies them or
 * FocusLost moves them to kept_, so FocusLost has to come before EndBatch within its batch.
 */
#include "platform/input/focus_keys.h"

#include <algorithm>

namespace bv {

void FocusKeys::KeyDown(const std::string& key) {
  auto it = std::find(waiting_.begin(), waiting_.end(), key);
  if (it != waiting_.end()) {
    waiting_.erase(it);
    apply_(key, false);
  }
  kept_.erase(key);
  apply_(key, true);
}

void FocusKeys::KeyUp(const std::string& key) {
  kept_.erase(key);
  if (std::find(waiting_.begin(), waiting_.end(), key) == waiting_.end()) waiting_.push_back(key);
}

void FocusKeys::FocusLost() {
  kept_.insert(waiting_.begin(), waiting_.end());
  waiting_.clear();
}

void FocusKeys::FocusGained(const std::function<bool(const std::string&)>& isDown) {
  for (auto it = kept_.begin(); it != kept_.end();) {
    // Still down: it stays in kept_ and no second press is applied.
    if (isDown(*it)) {
      ++it;
      continue;
    }
    apply_(*it, false);
    it = kept_.erase(it);
  }
}

void FocusKeys::EndBatch() {
  for (auto& k : waiting_) apply_(k, false);
  waiting_.clear();
}

}  // namespace bv
