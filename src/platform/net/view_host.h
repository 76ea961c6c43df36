// What a NetworkView needs from the multiplayer client of its engine, and nothing more: the view
// registers itself under its id, claims the id of the object being spawned, sends its calls, and
// asks who owns what. The client implements it.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/net/protocol.h"

namespace bv {

class NetworkView;

class ViewHost {
 public:
  // The engine's client (added on first use).
  static ViewHost& Of(Engine& engine);

  virtual void RegisterView(NetworkView& v) = 0;
  virtual void UnregisterView(NetworkView& v) = 0;
  // Gives the view the id and owner of the object being spawned right now, if any.
  virtual void ClaimSpawn(NetworkView& v) = 0;
  virtual void SendRpc(NetworkView& v, std::string_view name, net::Target target,
                       std::vector<NetValue> args) = 0;
  // In an online room; views are "mine" everywhere otherwise.
  virtual bool online() const = 0;
  virtual PlayerRef localPlayer() const = 0;
  virtual PlayerRef masterClient() const = 0;

 protected:
  ~ViewHost() = default;
};

}  // namespace bv
