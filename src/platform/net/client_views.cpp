// The client's networked objects: views and their ids, spawns and destroys, remote calls, state
// streams and networked scene loads.
#include <algorithm>

#include "platform/net/client.h"
#include "platform/net/client_events.h"

namespace bv {

// ---- views ----

void NetworkClient::RegisterView(NetworkView& v) {
  uint32_t id = v.viewId();
  // Id 0 marks a view without a network identity; it never enters the table.
  if (id == 0) return;
  auto& slot = views_[id];
  // The first live holder keeps the id. A slot that is new, or whose object is gone, is simply
  // taken over.
  if (slot && slot.get() != &v) {
    engine_.log().Write(LogLevel::Error, "network: two objects use view id " + std::to_string(id) + " ('" +
                                             slot->gameObject().Path() + "', '" + v.gameObject().Path() +
                                             "')");
    return;
  }
  slot = &v;
}

void NetworkClient::UnregisterView(NetworkView& v) {
  auto it = views_.find(v.viewId());
  // The identity test protects the first holder: a duplicate that RegisterView refused carries the
  // same id, and must not remove the other's entry when it goes.
  if (it != views_.end() && (!it->second || it->second.get() == &v)) views_.erase(it);
}

void NetworkClient::ClaimSpawn(NetworkView& v) {
  // While Instantiate or OnSpawned builds an object, the first view to ask takes the reserved id
  // and owner. Further views of the same object find the claim used up and get nothing.
  if (!claim_ || claim_->view) return;
  claim_->view = &v;
  // Must come before RegisterView, which files the view under the id assigned here.
  v.Assign(claim_->viewId, claim_->owner);
  RegisterView(v);
}

NetworkView* NetworkClient::FindView(uint32_t viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.get();
}

// ---- spawns and destroys ----

GameObject* NetworkClient::Instantiate(std::string_view resource, Vec3 position, float rotation,
                                       int /*group*/) {
  std::string name(resource);
  // Checked before an id is taken, so a misspelt name uses up none.
  if (!engine_.content().HasTemplate(name)) {
    engine_.log().Write(LogLevel::Error, "network: cannot create '" + name + "': no such template");
    return nullptr;
  }
  uint32_t id = 0;
  if (room_) {
    // Numbers start at 1 and must stay below the block size, or the id would run into the next
    // actor's block.
    if (nextView_ >= net::kViewsPerActor) {
      engine_.log().Write(LogLevel::Error, "network: out of view ids");
      return nullptr;
    }
    // Each actor has a block of ids to itself, so clients can number objects without asking the
    // server. If a block held 1000 ids, actor 2's third object would get 2003.
    id = static_cast<uint32_t>(localActor_) * net::kViewsPerActor + nextView_++;
  } else {
    engine_.log().Write(LogLevel::Warning,
                        "network: not in a room: '" + name + "' is created as a local copy only");
  }
  // The object goes out first: calls its set-up sends must reach the others after it.
  bool send = online() && id != 0;
  if (send) Queue(net::Spawn{id, name, position, rotation});
  // Must be in place before the engine builds the object, because views made during that call take
  // their id from it.
  claim_ = SpawnClaim{id, localPlayer(), {}};
  GameObject* go = engine_.Instantiate(name, position, rotation);
  // A template without a view of its own gets one while the claim is still open. A local copy with
  // id 0 needs none.
  if (go && !claim_->view && id != 0) go->AddComponent<NetworkView>();
  claim_.reset();
  // The others were already told of the object, so a failed creation is taken back.
  if (!go && send) Queue(net::Despawn{id});
  return go;
}

void NetworkClient::OnSpawned(net::Spawned& m) {
  if (!engine_.content().HasTemplate(m.resource)) {
    engine_.log().Write(LogLevel::Warning, "network: player " + std::to_string(m.owner) + " created '" +
                                               m.resource +
                                               "', which is not a template of this build; ignored");
    return;
  }
  // The id must be unused and lie in the owner's own block, which stops one player from spawning
  // under an id that belongs to another.
  if (views_.count(m.viewId) || net::ViewOwnerActor(m.viewId) != m.owner) {
    engine_.log().Write(LogLevel::Warning,
                        "network: networked object with view " + std::to_string(m.viewId) + " ignored");
    return;
  }
  claim_ = SpawnClaim{m.viewId, PlayerRef(m.owner), {}};
  GameObject* go = engine_.Instantiate(m.resource, m.position, m.rotation);
  if (go && !claim_->view) go->AddComponent<NetworkView>();
  claim_.reset();
}

void NetworkClient::DestroyLocal(GameObject& go) {
  // The views of inactive children are included. They leave the table at once, so later messages
  // in the same Deliver loop no longer find them.
  for (auto* v : go.GetComponentsInChildren<NetworkView>(true)) UnregisterView(*v);
  engine_.Destroy(&go);
}

void NetworkClient::DestroyObjectsOf(int32_t actor) {
  std::vector<NetworkView*> doomed;
  for (auto& [id, ref] : views_)
    if (NetworkView* v = ref.get())
      if (!v->isSceneView() && v->spawnOwner().actor == actor) doomed.push_back(v);
  for (auto* v : doomed) DestroyLocal(v->gameObject());
}

bool NetworkClient::Destroy(GameObject& go) {
  NetworkView* v = go.GetComponent<NetworkView>();
  // Without a network id or a connection nobody else needs to hear of it, so no ownership check
  // applies.
  if (!v || v->viewId() == 0 || !online()) {
    DestroyLocal(go);
    return true;
  }
  int32_t owner = v->owner().actor;
  // Scene objects, and objects whose owner is no longer in the room, fall to the master client.
  bool ownerGone = v->isSceneView() || !FindPlayer(PlayerRef(owner));
  if (!v->isMine() && !(isMasterClient() && ownerGone)) {
    engine_.log().Write(LogLevel::Warning, "network: cannot destroy '" + go.name +
                                               "': it belongs to player " + std::to_string(owner));
    return false;
  }
  Queue(net::Despawn{v->viewId()});
  // State-like calls held for this view have no object left to act on.
  repeats_.Forget(v->viewId());
  DestroyLocal(go);
  return true;
}

bool NetworkClient::DestroyPlayerObjects(PlayerRef p) {
  if (online()) {
    if (p != localPlayer() && !isMasterClient()) {
      engine_.log().Write(LogLevel::Warning,
                          "network: only the master client may remove another player's objects");
      return false;
    }
    Queue(net::DespawnPlayer{p.actor});
  }
  DestroyObjectsOf(p.actor);
  return true;
}

void NetworkClient::OnDespawned(net::Despawned& m) {
  NetworkView* v = FindView(m.viewId);
  if (!v) return;
  int32_t owner = v->owner().actor;
  bool ownerGone = v->isSceneView() || !FindPlayer(PlayerRef(owner));
  // The same rule as in Destroy, applied to the sender: the owner may, and the master may for
  // scene objects or an absent owner.
  if (m.sender != owner && !(m.sender == master_ && ownerGone)) {
    engine_.log().Write(LogLevel::Warning, "network: destroy of view " + std::to_string(m.viewId) +
                                               " by player " + std::to_string(m.sender) +
                                               " (not its owner) dropped");
    return;
  }
  DestroyLocal(v->gameObject());
}

void NetworkClient::OnPlayerDespawned(net::PlayerDespawned& m) {
  // A player may clear its own objects, and the master may clear anyone's.
  if (m.sender != m.actor && m.sender != master_) return;
  DestroyObjectsOf(m.actor);
}

// ---- remote calls ----

void NetworkClient::SendRpc(NetworkView& v, std::string_view name, RpcTarget target,
                            std::vector<NetValue> args) {
  if (name.empty() || name.size() > net::Limits::kResourceName || args.size() > net::Limits::kArgs) {
    engine_.log().Write(LogLevel::Error, "network: remote call '" + std::string(name) +
                                             "' not sent: bad name or too many arguments");
    return;
  }
  PlayerRef me = localPlayer();
  // These two run here without waiting for the server. Online, AllViaServer is not run locally at
  // this point.
  bool runNow = target == RpcTarget::All || target == RpcTarget::AllBuffered;
  // An object spawned in a room that is gone (the connection dropped) has nobody to call, and
  // running it here would stamp the call with no sender.
  if (!offline_ && !room_ && v.viewId() != 0 && !v.isSceneView()) return;
  if (!online() || v.viewId() == 0 || !welcomed_) {
    // Nothing can be sent, so only this client's share of the call remains: All and AllBuffered
    // run now, AllViaServer runs later, and the other targets do nothing.
    if (runNow) {
      v.Dispatch(name, me, args);
    } else if (target == RpcTarget::AllViaServer) {
      // A Ref instead of the raw pointer, because the view may be destroyed before the deferred
      // call runs.
      Ref<NetworkView> ref(&v);
      Later([ref, n = std::string(name), args, me] {
        if (ref) ref->Dispatch(n, me, args);
      });
    }
    return;
  }
  net::OutgoingNames::Id nameId = outNames_.Of(name);
  if (nameId.id == 0) {
    engine_.log().Write(LogLevel::Error,
                        "network: too many remote-call names; '" + std::string(name) + "' not sent");
    return;
  }
  // The text of a name travels once, ahead of the first call that uses its id; in the other order
  // the receiver would find no name and drop the call.
  if (nameId.fresh) Queue(net::DefineName{nameId.id, std::string(name)});
  net::Call call{v.viewId(), nameId.id, static_cast<uint8_t>(target), args};
  // State-like calls to All or Others are handed to repeats_, while buffered and via-server ones
  // are queued directly. A directly queued call also makes repeats_ forget the view, since it may
  // change the same state.
  if ((target == RpcTarget::All || target == RpcTarget::Others) && v.IsStateLike(name)) {
    repeats_.Hold(std::move(call));
  } else {
    Queue(call);
    repeats_.Forget(v.viewId());
  }
  // Run after the call is handed on, so calls made inside the handler come behind it.
  if (runNow) v.Dispatch(name, me, args);
}

void NetworkClient::OnDefineName(net::DefineName& m) { inNames_.Define(m.id, m.name); }

void NetworkClient::OnCalled(net::Called& m) {
  const std::string* name = inNames_.Find(m.method);
  if (!name) {
    engine_.log().Write(LogLevel::Warning, "network: remote call with an unknown name id dropped");
    return;
  }
  NetworkView* v = FindView(m.viewId);
  if (!v) {
    // Logged at debug level only, since a call can arrive for an object this client has already
    // destroyed.
    engine_.log().Write(LogLevel::Debug, "network: remote call '" + *name + "' for missing view " +
                                             std::to_string(m.viewId) + " dropped");
    return;
  }
  // Someone else's call may change what this client's state-like calls set.
  repeats_.Forget(m.viewId);
  v->Dispatch(*name, PlayerRef(m.sender), m.args);
}

// ---- state streams ----

void NetworkClient::WriteStreams(double now) {
  std::vector<std::pair<uint32_t, NetworkView*>> mine;
  for (auto& [id, ref] : views_)
    if (NetworkView* v = ref.get())
      if (v->hasStream() && v->isMine() && v->isActiveAndEnabled()) mine.emplace_back(id, v);
  // Sorted by view id, so streams are written in a fixed order. Ids are unique in the table, so
  // the pointers never decide it.
  std::sort(mine.begin(), mine.end());
  for (auto& [id, v] : mine) {
    net::Stream s;
    s.viewId = id;
    // A false return means the view has nothing to send this time.
    if (v->WriteStream(s.values, now)) QueueStream(s);
  }
}

void NetworkClient::OnStreamed(net::Streamed& m) {
  NetworkView* v = FindView(m.viewId);
  if (!v) return;
  // Only the current owner's values count, so a stream from a previous owner that arrives after a
  // change of hands is dropped.
  if (PlayerRef(m.sender) != v->owner()) {
    engine_.log().Write(LogLevel::Warning, "network: state stream of view " + std::to_string(m.viewId) +
                                               " from player " + std::to_string(m.sender) +
                                               " (not its owner) dropped");
    return;
  }
  v->ReadStream(m.values, PlayerRef(m.sender));
}

// ---- scenes ----

bool NetworkClient::StartSceneLoad(const std::string& scene) {
  if (!engine_.content().HasScene(scene)) {
    engine_.log().Write(LogLevel::Warning, "network: scene '" + scene + "' is not in this build; not loaded");
    return false;
  }
  if (!engine_.LoadScene(scene)) return false;
  // Set only once the engine has accepted the load; otherwise Deliver would hold messages back
  // with no load under way.
  holding_ = true;
  return true;
}

bool NetworkClient::LoadLevel(std::string_view scene) {
  std::string target(scene);
  if (!engine_.content().HasScene(target)) {
    engine_.log().Write(LogLevel::Error, "network: cannot load scene '" + target + "': not in the build");
    return false;
  }
  // With scene sync on, the master's choice becomes the room's scene and is sent out, while others
  // are redirected to it. If the room is in "A" and a non-master asks for "B", it loads "A".
  // Offline or without sync, each client loads what it asked for.
  if (online() && autoSync_) {
    if (isMasterClient()) {
      roomScene_ = target;
      Queue(net::SetScene{target});
    } else if (!roomScene_.empty() && roomScene_ != target) {
      engine_.log().Write(LogLevel::Info, "network: following the room's scene '" + roomScene_ +
                                              "' instead of '" + target + "'");
      target = roomScene_;
    }
  }
  return StartSceneLoad(target);
}

void NetworkClient::OnSceneChanged(net::SceneChanged& m) {
  // Remembered even when no load follows, because LoadLevel compares against it. The name test
  // below avoids reloading a scene that is already current.
  roomScene_ = m.name;
  if (autoSync_ && !m.name.empty() && m.name != engine_.sceneName()) StartSceneLoad(m.name);
}

}  // namespace bv
