// A letter pick-up: a token touching it takes its letter, and it leaves the arena unless that
// token's stack was already complete. Each client judges the touches of its own token.
#pragma once

#include "platform/net/net_behaviour.h"

namespace bv {

class ResourceController : public NetBehaviour {
  BV_BEHAVIOUR(ResourceController)
 public:
  static void Describe(Fields<ResourceController>&) {}

  void Awake() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  // Asked of the pick-up's owner by a client that cannot remove it over the network itself.
  void TakeResource();

 private:
  void Remove();
  bool taken_ = false;
};

}  // namespace bv
