// Which of this client's own fighter's colliders are inside a trigger area. The fighter has more
// than one collider, and a hazard reacts once when the fighter comes in and once when it has left.
#pragma once

#include <vector>

#include "platform/physics/physics.h"

namespace bv {

class LocalPresence {
 public:
  // True when the collider belongs to the local fighter and is the first of it inside.
  bool Enter(Collider2D& other);
  // True when the collider belongs to the local fighter and was the last of it inside.
  bool Exit(Collider2D& other);
  bool inside() const { return !colliders_.empty(); }
  // A switched-off area hears no exits: it starts empty when it is on again.
  void Clear() { colliders_.clear(); }

 private:
  void Prune();
  std::vector<Ref<Collider2D>> colliders_;
};

}  // namespace bv
