// Inside the client: how its events reach the game's NetBehaviours.
#pragma once

#include "platform/net/client.h"
#include "platform/net/net_behaviour.h"

namespace bv {

template <class F>
void NetworkClient::Emit(F&& f) {
  std::vector<Ref<Behaviour>> targets;
  // Like engine callbacks registered on enable: a behaviour hears events before its first frame too.
  for (auto& go : engine_.objects()) {
    if (!go->live() || go->destroyed() || !go->activeInHierarchy()) continue;
    for (auto& b : go->behaviours())
      if (b->enabled() && dynamic_cast<NetBehaviour*>(b.get())) targets.push_back(b.get());
  }
  for (auto& r : targets)
    if (Behaviour* b = r.get())
      if (!b->destroyPending() && b->isActiveAndEnabled()) f(*static_cast<NetBehaviour*>(b));
}

}  // namespace bv
