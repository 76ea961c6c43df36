/*
 * Keeps a list of the local fighter's colliders inside an area and turns single trigger events
 * into one first-in and one last-out answer.
 */
#include "level/local_presence.h"

#include <algorithm>

#include "level/level_flow.h"

namespace bv {

void LocalPresence::Prune() {
  // A collider destroyed or switched off inside the area never reports leaving it.
  std::erase_if(colliders_, [](const Ref<Collider2D>& c) { return !c || !c->isActiveAndEnabled(); });
}

bool LocalPresence::Enter(Collider2D& other) {
  if (!IsLocalFighter(other)) return false;
  // Pruning comes before the empty test, so a dead collider still listed cannot hide a new first
  // entry.
  Prune();
  bool first = colliders_.empty();
  if (std::find_if(colliders_.begin(), colliders_.end(), [&](auto& c) { return c.get() == &other; }) ==
      colliders_.end())
    colliders_.emplace_back(&other);
  return first;
}

bool LocalPresence::Exit(Collider2D& other) {
  auto it = std::find_if(colliders_.begin(), colliders_.end(), [&](auto& c) { return c.get() == &other; });
  // No fighter check is needed here, because only Enter adds colliders and it filters them.
  if (it == colliders_.end()) return false;
  colliders_.erase(it);
  Prune();
  return colliders_.empty();
}

}  // namespace bv
