/*
 * Parks wait conditions in a per-thread table under increasing ids, so putting and taking must
 * happen on the same thread.
 */
#include "platform/core/routine.h"

#include <unordered_map>

namespace bv::detail {

namespace {
struct Slots {
  uint64_t next = 1;
  std::unordered_map<uint64_t, std::function<bool()>> waiting;
};
thread_local Slots tSlots;
}  // namespace

uint64_t PutCondition(std::function<bool()> f) {
  uint64_t id = tSlots.next++;
  tSlots.waiting.emplace(id, std::move(f));
  return id;
}

std::function<bool()> TakeCondition(uint64_t id) {
  auto it = tSlots.waiting.find(id);
  // Each condition can be taken once; an unknown id gives an empty function.
  if (it == tSlots.waiting.end()) return {};
  std::function<bool()> f = std::move(it->second);
  tSlots.waiting.erase(it);
  return f;
}

}  // namespace bv::detail
