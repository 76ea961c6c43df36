// Rooms: entering (created on first use), leaving, and what the room keeps for late joiners
// (properties, open or closed, its scene).
#include "server/room_server_send.h"

namespace bv::server {

// Carries a session through its stay in a room. OnEnterRoom finds or creates the Room in rooms_,
// and JoinInto seats the player, sends the current state with the stored objects and calls, then
// tells the others. LeaveCurrentRoom reverses this and erases a room once it is empty, which is
// why s.room is cleared there. The remaining handlers change bots, properties, the open flag and
// the scene after checking the sender's role, and changes the lobby shows mark the version in
// lobbyDirty_.
void RoomServer::FailEntry(Session& s, const net::EnterRoom& m, net::ErrorCode c) {
  // The mode is added to CreateRoom to name the operation that failed, so the JoinMode values must
  // keep the same order as the Op values from CreateRoom on.
  Send(s, net::OpFailed{static_cast<uint8_t>(static_cast<uint8_t>(net::Op::CreateRoom) + m.mode),
                        static_cast<uint8_t>(c)});
}

void RoomServer::OnEnterRoom(Session& s, net::EnterRoom& m) {
  auto fail = [&](net::ErrorCode c) { FailEntry(s, m, c); };
  if (s.room || s.parked) return fail(net::ErrorCode::AlreadyInRoom);
  // True means the entry has been dealt with and nothing is left to do here.
  if (config_.directory && RouteEntry(s, m)) return;
  auto mode = static_cast<net::JoinMode>(m.mode);
  // The version is part of the key, so two game versions can each have a room of the same name.
  RoomKey key{s.version, m.name};
  auto it = rooms_.find(key);
  if (it == rooms_.end()) {
    if (mode == net::JoinMode::Join) return fail(net::ErrorCode::RoomMissing);
    // This limit counts the rooms of the client's game version; the next one counts rooms of all
    // versions created from its address, even after their creator has left.
    if (RoomsWhere([&](const Room& r) { return r.version() == s.version; }) >= config_.maxRooms)
      return fail(net::ErrorCode::TooManyRooms);
    if (RoomsWhere([&](const Room& r) { return r.creatorHost == s.host; }) >= config_.roomsPerAddress) {
      log_->warn("session {}: room refused, {} rooms from {} already", s.id, config_.roomsPerAddress, s.host);
      return fail(net::ErrorCode::TooManyRooms);
    }
    // Zero means the client named no limit and gets the largest one.
    int32_t maxPlayers = m.maxPlayers == 0 ? net::Limits::kMaxPlayers : m.maxPlayers;
    auto room = std::make_unique<Room>(s.version, m.name, maxPlayers);
    room->creatorHost = s.host;
    // Taken before the move; the Room stays where it is on the heap, so the reference remains
    // good.
    Room& r = *room;
    rooms_[key] = std::move(room);
    log_->info("room created: '{}' (game version '{}', up to {} players)", m.name, s.version, maxPlayers);
    return JoinInto(s, r, true);
  }
  Room& r = *it->second;
  if (mode == net::JoinMode::Create) return fail(net::ErrorCode::NameTaken);
  if (!r.open()) return fail(net::ErrorCode::RoomClosed);
  if (r.full()) {
    // A player takes the place of a bot.
    int32_t bot = r.NewestBot();
    if (bot == 0) return fail(net::ErrorCode::RoomFull);
    // The others hear that the bot left before they hear of the newcomer, and the freed place is
    // what lets Add succeed.
    RemoveBot(r, bot);
  }
  JoinInto(s, r, false);
}

void RoomServer::JoinInto(Session& s, Room& room, bool created) {
  RoomPlayer* added = room.Add(s.id, s.nick);
  if (!added) {
    log_->warn("room '{}': no actor number left for session {}", room.name(), s.id);
    // A room created for this very entry would otherwise stay behind with nobody in it.
    if (room.empty()) rooms_.erase({room.version(), room.name()});
    return Send(s, net::OpFailed{static_cast<uint8_t>(net::Op::JoinRoom),
                                 static_cast<uint8_t>(net::ErrorCode::RoomFull)});
  }
  RoomPlayer& me = *added;
  s.room = &room;
  s.actor = me.actor;
  // Name ids belong to a room, so what the client learned in an earlier one must not suppress new
  // definitions.
  s.known.clear();
  net::RoomJoined j;
  j.name = room.name();
  j.maxPlayers = room.maxPlayers();
  j.actor = me.actor;
  j.master = room.master();
  j.created = created;
  j.scene = room.scene();
  // Add has already run, so the list includes the newcomer itself.
  for (auto& p : room.players()) j.players.push_back({p.actor, p.nick, p.props, p.controller});
  // Sent before the replay, so the client knows its actor number and the players before objects
  // that refer to them arrive.
  Send(s, j);
  // Replay in order: objects, then the calls buffered on them, as they were stored.
  net::Writer one;
  for (auto& e : room.cache()) {
    if (e.isSpawn) {
      Send(s, net::Spawned{e.sender, e.viewId, e.name, e.position, e.rotation});
    } else if (auto rid = room.NameId(e.name)) {
      one.Clear();
      one.Add(net::Called{e.sender, e.viewId, *rid, e.args});
      // Goes through SendCall so that each name is defined to the newcomer before the first
      // replayed call that needs it.
      SendCall(s, *rid, e.name, one);
    }
  }
  net::PlayerEntered entered;
  entered.player = {me.actor, me.nick, me.props};
  Broadcast(room, entered, me.actor);
  lobbyDirty_.insert(s.version);
}

void RoomServer::LeaveCurrentRoom(Session& s) {
  Room* room = s.room;
  if (!room) return;
  int32_t actor = s.actor;
  // The room and actor were copied to locals above, since the rest of the departure still needs
  // them.
  s.room = nullptr;
  s.actor = 0;
  s.known.clear();
  // Its bots go with it: nobody else's client drives them.
  for (int32_t bot : room->BotsOf(actor)) RemoveBot(*room, bot);
  // Holds a value only if the departure changed the master.
  auto newMaster = room->Remove(actor);
  lobbyDirty_.insert(room->version());
  // A freed place is published before the player hears of it: they may come straight back through
  // a front host that was full.
  publishNow_ = true;
  if (room->empty()) {
    log_->info("room closed: '{}' (game version '{}')", room->name(), room->version());
    // This destroys the Room, so nothing below may run for an empty one.
    rooms_.erase({room->version(), room->name()});
    return;
  }
  Broadcast(*room, net::PlayerLeft{actor, false});
  if (newMaster) Broadcast(*room, net::MasterSwitched{*newMaster});
}

void RoomServer::OnAddBot(Session& s, net::AddBot& m) {
  Room& room = *s.room;
  if (room.master() != s.actor)
    return void(log_->warn("session {}: bot added by actor {} (not the master) dropped", s.id, s.actor));
  // The bot is tied to the actor that added it, not to the role of master: it leaves with that
  // actor, and only that actor can remove it.
  RoomPlayer* bot = room.AddBot(s.actor, m.nick);
  if (!bot)
    return void(log_->warn("session {}: no place for bot '{}' in room '{}'", s.id, m.nick, room.name()));
  net::PlayerEntered entered;
  entered.player = {bot->actor, bot->nick, bot->props, bot->controller};
  // Nobody is left out, so the master learns the actor number its bot was given.
  Broadcast(room, entered);
  lobbyDirty_.insert(room.version());
}

void RoomServer::OnRemoveBot(Session& s, net::RemoveBot& m) {
  Room& room = *s.room;
  const RoomPlayer* bot = room.Find(m.actor);
  if (!bot || bot->controller != s.actor)
    return void(log_->warn("session {}: removal of actor {} (not its bot) dropped", s.id, m.actor));
  // The removal ends the player that the bot pointer refers to, so the number is taken from the
  // message.
  RemoveBot(room, m.actor);
}

void RoomServer::RemoveBot(Room& room, int32_t bot) {
  room.Remove(bot);
  Broadcast(room, net::PlayerLeft{bot, false});
  lobbyDirty_.insert(room.version());
}

void RoomServer::OnLeaveRoom(Session& s, net::LeaveRoom&) {
  if (!s.room)
    return Send(s, net::OpFailed{static_cast<uint8_t>(net::Op::LeaveRoom),
                                 static_cast<uint8_t>(net::ErrorCode::NotAllowed)});
  LeaveCurrentRoom(s);
  Send(s, net::RoomLeft{});
  if (s.wantsLobby) {
    Send(s, net::LobbyJoined{true});
    // The list is sent directly, without regard to a wait still running, and sets the next wait
    // itself.
    SendLobbyState(s);
  }
}

void RoomServer::OnSetRoomOpen(Session& s, net::SetRoomOpen& m) {
  Room& room = *s.room;
  if (room.master() != s.actor) return void(log_->warn("session {}: room open by non-master dropped", s.id));
  room.SetOpen(m.open);
  lobbyDirty_.insert(s.version);
}

// A player writes its own properties and the master any player's. Anyone else may only credit a
// kill: "Kills" alone, one more than it is.
bool RoomServer::MayWriteProps(const Room& room, int32_t writer, const net::SetProps& m) {
  if (m.actor == writer || room.master() == writer) return true;
  if (m.props.size() != 1) return false;
  auto& [key, value] = *m.props.begin();
  const RoomPlayer* target = room.Find(m.actor);
  if (key != "Kills" || !target) return false;
  // A missing or non-integer counter stands for 0, so the first credit must write exactly 1; with
  // 4 stored, only 5 passes. The INT32_MAX test keeps the addition from overflowing.
  int32_t was = 0;
  if (auto old = target->props.find(key); old != target->props.end())
    if (auto* n = std::get_if<int32_t>(&old->second)) was = *n;
  auto* v = std::get_if<int32_t>(&value);
  return v && was < INT32_MAX && *v == was + 1;
}

void RoomServer::OnSetProps(Session& s, net::SetProps& m) {
  Room& room = *s.room;
  if (!room.Find(m.actor)) return;
  if (!MayWriteProps(room, s.actor, m))
    return void(log_->warn("session {}: property write for actor {} by actor {} (not its own) dropped", s.id,
                           m.actor, s.actor));
  // Merged before it is announced, so a refused write is neither stored nor seen by anyone.
  if (!room.MergeProps(m.actor, m.props))
    return void(log_->warn("session {}: property write for actor {} too large, dropped", s.id, m.actor));
  // The writer is included, so it receives its own change back through the server as well.
  Broadcast(room, net::PropsChanged{s.actor, m.actor, m.props});
}

void RoomServer::OnSetScene(Session& s, net::SetScene& m) {
  Room& room = *s.room;
  if (room.master() != s.actor) return void(log_->warn("session {}: scene load by non-master dropped", s.id));
  // Kept in the room so that JoinInto can tell later arrivals which scene is current.
  room.SetScene(m.name);
  Broadcast(room, net::SceneChanged{m.name}, s.actor);
}

}  // namespace bv::server
