// The relay: objects, remote calls (with their buffered copies for late joiners) and state
// streams go from one player to the others of the room, each checked against who may send it.
#include "server/room_server_send.h"

namespace bv::server {

void RoomServer::OnSpawn(Session& s, net::Spawn& m) {
  Room& room = *s.room;
  if (net::ViewOwnerActor(m.viewId) != s.actor || m.viewId % net::kViewsPerActor == 0)
    return void(
        log_->warn("session {}: spawn with view {} not of actor {}, dropped", s.id, m.viewId, s.actor));
  // Stored before it is relayed, so a refused spawn reaches nobody and late joiners see the same
  // objects as the others.
  if (!room.AddSpawn(s.actor, m.viewId, m.resource, m.position, m.rotation))
    return void(log_->warn("session {}: spawn of view {} refused (duplicate or too many)", s.id, m.viewId));
  Broadcast(room, net::Spawned{s.actor, m.viewId, m.resource, m.position, m.rotation}, s.actor);
}

void RoomServer::OnDespawn(Session& s, net::Despawn& m) {
  uint32_t viewId = m.viewId;
  Room& room = *s.room;
  int32_t owner = net::ViewOwnerActor(viewId);
  // The master may clean up only after an owner who is gone. If actor 5 owns the view and is
  // present, only 5 may destroy it; once 5 has left, the master may.
  bool ownerHere = owner != 0 && room.Find(owner) != nullptr;
  bool isMaster = room.master() == s.actor;
  bool allowed = owner == s.actor || (isMaster && !ownerHere);
  if (!allowed)
    return void(log_->warn("session {}: destroy of view {} by actor {} (not the owner) dropped", s.id, viewId,
                           s.actor));
  room.RemoveObject(viewId);
  Broadcast(room, net::Despawned{s.actor, viewId}, s.actor);
}

void RoomServer::OnDespawnPlayer(Session& s, net::DespawnPlayer& m) {
  Room& room = *s.room;
  if (m.actor != s.actor && room.master() != s.actor)
    return void(
        log_->warn("session {}: destroy of actor {}'s objects by actor {} dropped", s.id, m.actor, s.actor));
  room.RemovePlayerObjects(m.actor);
  Broadcast(room, net::PlayerDespawned{s.actor, m.actor}, s.actor);
}

void RoomServer::OnDefineName(Session& s, net::DefineName& m) {
  // At the limit an id already in use can still be given a new name; only a further id ends the
  // session.
  if (s.names.size() >= net::Limits::kNamesPerPeer && !s.names.count(m.id))
    return Drop(s, "too many remote-call names");
  s.names[m.id] = m.name;
}

void RoomServer::OnCall(Session& s, net::Call& m) {
  auto it = s.names.find(m.method);
  // Drop frees the session, so the lookup must succeed before anything else here uses it.
  if (it == s.names.end()) return Drop(s, "remote call with an undefined name id");
  Room& room = *s.room;
  const std::string& name = it->second;
  auto target = static_cast<net::Target>(m.target);
  // A full store costs only the late joiners: the call is still relayed to those present.
  if (target == net::Target::AllBuffered || target == net::Target::OthersBuffered)
    if (!room.Buffer(s.actor, m.viewId, name, m.args))
      log_->warn("room '{}': buffered-call store full, '{}' not kept", room.name(), name);
  // Name ids are each sender's own, so the name is translated to the room's id, which is the same
  // for every receiver.
  auto rid = room.NameId(name);
  if (!rid) return;
  // Encoded once; every receiver gets the same bytes.
  scratch_.Clear();
  scratch_.Add(net::Called{s.actor, m.viewId, *rid, m.args});
  for (auto& p : room.players()) {
    // The sender gets its own call back only with AllViaServer.
    if (p.actor == s.actor && target != net::Target::AllViaServer) continue;
    if (Session* o = SessionOf(p)) SendCall(*o, *rid, name, scratch_);
  }
}

void RoomServer::SendCall(Session& s, uint32_t rid, const std::string& method, const net::Writer& encoded) {
  // known is indexed by the room's name id and grows on demand: id 7 makes it 8 entries long. The
  // definition is sent ahead of the first call that uses it, once per stay in a room.
  if (s.known.size() <= rid) s.known.resize(rid + 1, false);
  if (!s.known[rid]) {
    s.known[rid] = true;
    Send(s, net::DefineName{rid, method});
  }
  SendCopy(s, encoded, false);
}

void RoomServer::OnStream(Session& s, net::Stream& m) {
  Room& room = *s.room;
  int32_t owner = net::ViewOwnerActor(m.viewId);
  bool mayWrite = owner == s.actor || (owner == 0 && room.master() == s.actor);
  if (!mayWrite)
    return void(log_->warn("session {}: stream of view {} by non-owner {} dropped", s.id, m.viewId, s.actor));
  scratch_.Clear();
  // The values are moved out, so m must not be read after this.
  scratch_.Add(net::Streamed{s.actor, m.viewId, std::move(m.values)});
  int shared = -1;
  for (auto& p : room.players())
    if (p.actor != s.actor)
      if (Session* o = SessionOf(p)) SendStream(*o, scratch_, shared);
}

}  // namespace bv::server
