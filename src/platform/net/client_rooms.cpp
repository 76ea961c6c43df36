// The client's lobby, rooms and players: the calls the game makes and what the server answers.
#include <algorithm>

#include "platform/net/client.h"
#include "platform/net/client_events.h"

namespace bv {

// ---- lobby ----

bool NetworkClient::JoinLobby() {
  if (offline_ || !welcomed_) {
    engine_.log().Write(LogLevel::Warning, "network: cannot join the lobby: not connected to the server");
    return false;
  }
  Queue(net::JoinLobby{true});
  // In a room the request still goes out, but the state goes on describing the room.
  if (!room_) state_ = ClientState::JoiningLobby;
  return true;
}

void NetworkClient::OnLobbyJoined(net::LobbyJoined& m) {
  // Asked for while a room was being joined: the server lists nothing until the room is left.
  inLobby_ = m.joined && !room_;
  if (!room_) state_ = m.joined ? ClientState::JoinedLobby : ClientState::ConnectedToMaster;
  if (m.joined) Emit([](NetBehaviour& b) { b.OnJoinedLobby(); });
}

void NetworkClient::OnRoomList(net::RoomList& m) {
  // Each message replaces the list whole, so a room it does not name disappears from roomList_.
  roomList_.clear();
  for (auto& r : m.rooms) roomList_.push_back(RoomInfo{r.name, r.players, r.maxPlayers, r.open});
  Emit([this](NetBehaviour& b) { b.OnRoomListUpdate(roomList_); });
}

void NetworkClient::OnLobbyStats(net::LobbyStats& m) {
  playersOnline_ = m.playersOnline;
  roomCount_ = m.rooms;
  Emit([](NetBehaviour& b) { b.OnLobbyStatisticsUpdate(); });
}

// ---- rooms ----

bool NetworkClient::CanEnterRoom(const char* what) const {
  if (room_) {
    engine_.log().Write(LogLevel::Warning, std::string("network: ") + what + ": already in a room");
    return false;
  }
  if (!offline_ && !welcomed_) {
    engine_.log().Write(LogLevel::Warning, std::string("network: ") + what + ": not connected to the server");
    return false;
  }
  return true;
}

void NetworkClient::EnterOfflineRoom(const std::string& name, int maxPlayers, bool created) {
  room_ = RoomInfo{name, 1, maxPlayers, true};
  // Offline the local player is alone, so it is actor 1 and master at once.
  localActor_ = master_ = 1;
  players_ = {NetPlayer{PlayerRef(1), nick_, {}, true, PlayerRef()}};
  nextView_ = 1;
  state_ = ClientState::Joined;
  // Handed to Later rather than emitted here, so that listeners do not run inside the game's own
  // create or join call.
  Later([this, created] {
    if (created) Emit([](NetBehaviour& b) { b.OnCreatedRoom(); });
    Emit([](NetBehaviour& b) { b.OnJoinedRoom(); });
  });
}

bool NetworkClient::EnterRoom(const char* what, const std::string& name, int maxPlayers, net::JoinMode mode) {
  if (!CanEnterRoom(what)) return false;
  net::EnterRoom m{name, maxPlayers, static_cast<uint8_t>(mode)};
  // Checked before anything changes, so a rejected name or size leaves the client in its present
  // state.
  if (std::string bad = net::Validate(m); !bad.empty()) {
    engine_.log().Write(LogLevel::Warning, std::string("network: ") + what + ": " + bad);
    return false;
  }
  // Offline there is no existing room to find: Create and JoinOrCreate both raise OnCreatedRoom,
  // while a plain Join also succeeds but raises only OnJoinedRoom.
  if (offline_) return EnterOfflineRoom(name, maxPlayers, mode != net::JoinMode::Join), true;
  handovers_ = 0;
  Queue(m);
  state_ = ClientState::Joining;
  return true;
}

bool NetworkClient::CreateRoom(const std::string& name, RoomOptions opts) {
  return EnterRoom("create room", name, opts.maxPlayers, net::JoinMode::Create);
}

bool NetworkClient::JoinRoom(const std::string& name) {
  // A join does not choose the size. Offline this 0 becomes the room's maxPlayers, which
  // AddOfflinePlayer treats as no limit.
  return EnterRoom("join room", name, 0, net::JoinMode::Join);
}

bool NetworkClient::JoinOrCreateRoom(const std::string& name, RoomOptions opts) {
  return EnterRoom("join or create room", name, opts.maxPlayers, net::JoinMode::JoinOrCreate);
}

bool NetworkClient::LeaveRoom(bool becomeInactive) {
  if (!room_) return false;
  if (offline_) {
    // Cleared without the event, because it is raised through Later below; passing true would
    // raise OnLeftRoom twice.
    ClearRoom(false);
    state_ = ClientState::ConnectedToMaster;
    Later([this] { Emit([](NetBehaviour& b) { b.OnLeftRoom(); }); });
    return true;
  }
  // room_ stays set until the server answers; OnRoomLeft then does the clearing and raises the
  // event.
  Queue(net::LeaveRoom{becomeInactive});
  state_ = ClientState::Leaving;
  return true;
}

bool NetworkClient::SetRoomOpen(bool open) {
  if (!room_ || !isMasterClient()) return false;
  room_->open = open;
  if (!offline_) Queue(net::SetRoomOpen{open});
  return true;
}

void NetworkClient::OnRoomJoined(net::RoomJoined& m) {
  room_ = RoomInfo{m.name, static_cast<int>(m.players.size()), m.maxPlayers, true};
  localActor_ = m.actor;
  master_ = m.master;
  roomScene_ = m.scene;
  // Names learned in an earlier room must go, or an id reused in this one could resolve to the
  // wrong remote call. View numbering restarts for the same fresh start.
  inNames_.Clear();
  nextView_ = 1;
  players_.clear();
  for (auto& p : m.players)
    players_.push_back(
        NetPlayer{PlayerRef(p.actor), p.nick, p.props, p.actor == m.actor, PlayerRef(p.controller)});
  state_ = ClientState::Joined;
  inLobby_ = false;
  rejoining_ = false;
  engine_.log().Write(LogLevel::Info,
                      "network: joined room '" + m.name + "' as player " + std::to_string(m.actor));
  // A late joiner first loads the room's scene; what follows waits for it.
  if (autoSync_ && !m.scene.empty() && m.scene != engine_.sceneName()) StartSceneLoad(m.scene);
  // Raised last, when players, master and state already describe the new room, so listeners can
  // query the client.
  if (m.created) Emit([](NetBehaviour& b) { b.OnCreatedRoom(); });
  Emit([](NetBehaviour& b) { b.OnJoinedRoom(); });
}

void NetworkClient::OnOpFailed(net::OpFailed& m) {
  auto code = static_cast<net::ErrorCode>(m.code);
  std::string text = net::ErrorText(code);
  // Outside a room the state falls back to where the request was made from. A failed join from the
  // lobby returns to JoinedLobby, because inLobby_ is cleared by a successful join and not by the
  // request.
  if (!room_) state_ = inLobby_ ? ClientState::JoinedLobby : ClientState::ConnectedToMaster;
  if (rejoining_) {
    // Nobody pressed anything: the room the player was dropped from is gone or full.
    rejoining_ = false;
    engine_.log().Write(LogLevel::Info, "network: could not go back into the room: " + text);
    return;
  }
  engine_.log().Write(LogLevel::Info, "network: operation failed: " + text);
  // The server names the operation that failed, and that picks the event. JoinOrCreateRoom counts
  // as a join; other operations are only logged.
  if (m.op == static_cast<uint8_t>(net::Op::CreateRoom))
    Emit([code, &text](NetBehaviour& b) { b.OnCreateRoomFailed(code, text); });
  else if (m.op == static_cast<uint8_t>(net::Op::JoinRoom) ||
           m.op == static_cast<uint8_t>(net::Op::JoinOrCreateRoom))
    Emit([code, &text](NetBehaviour& b) { b.OnJoinRoomFailed(code, text); });
}

void NetworkClient::OnRoomLeft(net::RoomLeft&) {
  state_ = ClientState::ConnectedToMaster;
  // Before the game hears of it, so that it waits for the lobby host instead of asking this one.
  if (!home_.empty() && address_ != home_) ReturnHome();
  ClearRoom(true);
}

void NetworkClient::ClearRoom(bool emitLeft) {
  // Callers need not check for a room first, and a second call cannot raise OnLeftRoom again.
  if (!room_) return;
  // Gathered first, because DestroyLocal erases from views_ and would invalidate the iterator of a
  // loop over it. Scene views are left out: they belong to the scene, not to the room's spawns.
  std::vector<NetworkView*> copies;
  for (auto& [id, ref] : views_)
    if (NetworkView* v = ref.get())
      if (!v->isSceneView()) copies.push_back(v);
  for (auto* v : copies) DestroyLocal(v->gameObject());
  room_.reset();
  repeats_.Clear();
  players_.clear();
  localActor_ = master_ = 0;
  roomScene_.clear();
  inNames_.Clear();
  // Raised after the reset, so a listener finds no room and no players and may enter another room
  // at once.
  if (emitLeft) Emit([](NetBehaviour& b) { b.OnLeftRoom(); });
}

// ---- players ----

const NetPlayer* NetworkClient::FindPlayer(PlayerRef p) const {
  for (auto& x : players_)
    if (x.ref == p) return &x;
  return nullptr;
}

NetPlayer* NetworkClient::FindPlayerMutable(int32_t actor) {
  for (auto& x : players_)
    if (x.ref.actor == actor) return &x;
  return nullptr;
}

std::vector<PlayerRef> NetworkClient::playerList() const {
  std::vector<PlayerRef> out;
  for (auto& p : players_) out.push_back(p.ref);
  return out;
}

void NetworkClient::SetNickName(std::string nick) {
  if (nick.size() > net::Limits::kNick) nick.resize(net::Limits::kNick);
  nick_ = nick;
  // The local entry changes at once, without waiting for NickChanged from the server.
  for (auto& p : players_)
    if (p.isLocal) p.nickName = nick;
  if (welcomed_) Queue(net::SetNick{nick});
}

PlayerRef NetworkClient::AddOfflinePlayer(const std::string& nick) {
  if (!offline_ || !room_) return PlayerRef();
  // A maxPlayers of 0 means no limit here.
  if (room_->maxPlayers > 0 && static_cast<int>(players_.size()) >= room_->maxPlayers) return PlayerRef();
  int32_t actor = 1;
  // The new number is one above the highest in use: with actors 1 and 4 present, the newcomer
  // becomes 5. Its controller is the local player, which is what lets RemoveBot accept it later.
  for (auto& p : players_) actor = std::max(actor, p.ref.actor);
  std::string name = nick.substr(0, net::Limits::kNick);
  players_.push_back(NetPlayer{PlayerRef(actor + 1), name, {}, false, localPlayer()});
  room_->playerCount = static_cast<int>(players_.size());
  return PlayerRef(actor + 1);
}

bool NetworkClient::AddBot(const std::string& nick) {
  if (!online() || !isMasterClient()) return false;
  net::AddBot m{nick.substr(0, net::Limits::kNick)};
  if (!net::Validate(m).empty()) return false;
  Queue(m);
  return true;
}

bool NetworkClient::RemoveBot(PlayerRef bot) {
  const NetPlayer* p = FindPlayer(bot);
  // A player without a controller is not a bot, and a bot can be removed only by the player
  // controlling it.
  if (!p || !p->controller || p->controller != localPlayer()) return false;
  if (online()) {
    Queue(net::RemoveBot{bot.actor});
    return true;
  }
  // Offline the server's message is made up here, so the same handler drops the player, destroys
  // its objects and raises the event. The lambda is mutable because OnPlayerLeft takes a non-const
  // reference.
  net::PlayerLeft left{bot.actor, false};
  Later([this, left]() mutable { OnPlayerLeft(left); });
  return true;
}

PlayerRef NetworkClient::ControllerOf(PlayerRef p) const {
  const NetPlayer* x = FindPlayer(p);
  if (!x) return PlayerRef();
  // A player with no controller set controls itself; an unknown player gave an empty reference
  // above.
  return x->controller ? x->controller : x->ref;
}

std::vector<PlayerRef> NetworkClient::BotsOf(PlayerRef controller) const {
  std::vector<PlayerRef> out;
  // The first test matters when an empty controller is passed in: ordinary players have an empty
  // one too and would match.
  for (auto& p : players_)
    if (p.controller && p.controller == controller) out.push_back(p.ref);
  return out;
}

std::string NetworkClient::NickName(PlayerRef p) const {
  const NetPlayer* x = FindPlayer(p);
  return x ? x->nickName : std::string();
}

namespace {

// Applies a set of changes, where an empty value means removal. For example, {a:1, b:2} changed by
// {a:empty, c:3} becomes {b:2, c:3}. Keys that are not named keep their values.
void Merge(net::Properties& into, const net::Properties& changes) {
  for (auto& [k, v] : changes) {
    if (std::holds_alternative<std::monostate>(v))
      into.erase(k);
    else
      into[k] = v;
  }
}

}  // namespace

bool NetworkClient::SetPlayerProperties(PlayerRef p, const net::Properties& props) {
  NetPlayer* x = FindPlayerMutable(p.actor);
  if (!x) {
    engine_.log().Write(LogLevel::Warning, "network: properties of player " + std::to_string(p.actor) +
                                               " not set: not in this room");
    return false;
  }
  net::SetProps m{p.actor, props};
  if (std::string bad = net::Validate(m); !bad.empty()) {
    engine_.log().Write(LogLevel::Warning, "network: properties not set: " + bad);
    return false;
  }
  // Merged before the server answers, so PlayerProperty returns the new values at once. Online the
  // event is left to OnPropsChanged; merging the same changes a second time there alters nothing.
  Merge(x->props, props);
  if (online()) {
    Queue(m);
  } else {
    // Captures copies, since the caller's properties may be gone when this runs.
    Later([this, p, props] { Emit([p, &props](NetBehaviour& b) { b.OnPlayerPropertiesUpdate(p, props); }); });
  }
  return true;
}

const NetValue* NetworkClient::PlayerProperty(PlayerRef p, std::string_view key) const {
  const NetPlayer* x = FindPlayer(p);
  if (!x) return nullptr;
  auto it = x->props.find(std::string(key));
  // Points into the player's own map, so it must not be kept: removing the key or the player ends
  // its life.
  return it == x->props.end() ? nullptr : &it->second;
}

void NetworkClient::OnPlayerEntered(net::PlayerEntered& m) {
  // A player already listed is ignored; adding it again would inflate the count and repeat the
  // event.
  if (!room_ || FindPlayer(PlayerRef(m.player.actor))) return;
  players_.push_back(NetPlayer{PlayerRef(m.player.actor), m.player.nick, m.player.props, false,
                               PlayerRef(m.player.controller)});
  room_->playerCount = static_cast<int>(players_.size());
  // The newcomer has received none of the earlier streams, so the views this client owns are
  // forced to send again.
  for (auto& [id, ref] : views_)
    if (NetworkView* v = ref.get())
      if (v->isMine()) v->ForceStreamSend();
  repeats_.ForgetAll();  // the newcomer has seen none of them
  // A copy, because a listener may change players_ and leave a reference into it dangling.
  NetPlayer copy = players_.back();
  Emit([&copy](NetBehaviour& b) { b.OnPlayerEnteredRoom(copy); });
}

void NetworkClient::OnPlayerLeft(net::PlayerLeft& m) {
  auto it = std::find_if(players_.begin(), players_.end(), [&m](auto& p) { return p.ref.actor == m.actor; });
  if (it == players_.end()) return;
  // Copied before the erase, so the event can still tell the nickname and properties of the one
  // who left.
  NetPlayer copy = *it;
  players_.erase(it);
  if (room_) room_->playerCount = static_cast<int>(players_.size());
  // Done before the event, so listeners find the player unlisted and the views of its spawned
  // objects unregistered.
  DestroyObjectsOf(m.actor);
  Emit([&copy](NetBehaviour& b) { b.OnPlayerLeftRoom(copy); });
}

void NetworkClient::OnMasterSwitched(net::MasterSwitched& m) {
  master_ = m.actor;
  PlayerRef p(m.actor);
  Emit([p](NetBehaviour& b) { b.OnMasterClientSwitched(p); });
}

void NetworkClient::OnNickChanged(net::NickChanged& m) {
  for (auto& p : players_)
    if (p.ref.actor == m.actor) p.nickName = m.nick;
}

void NetworkClient::OnPropsChanged(net::PropsChanged& m) {
  NetPlayer* x = FindPlayerMutable(m.actor);
  if (!x) return;
  Merge(x->props, m.props);
  PlayerRef p(m.actor);
  Emit([p, &m](NetBehaviour& b) { b.OnPlayerPropertiesUpdate(p, m.props); });
}

}  // namespace bv
