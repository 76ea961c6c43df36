#include "platform/net/client.h"

#include <enet/enet.h>

#include <algorithm>
#include <mutex>

#include "platform/net/net_behaviour.h"
#include "platform/net/net_transform.h"

namespace bv {
namespace {

constexpr size_t kMaxInNames = 8192;

void EnsureEnet() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

// True when a periodic action is due; keeps its phase across frames of uneven length.
bool Due(double& next, double period, double now) {
  if (now + 0.25 * period < next) return false;
  next = std::max(next + period, now - 0.5 * period);
  return true;
}

struct ClientSlot {
  NetworkClient* client = nullptr;
};

}  // namespace

const char* ClientStateName(ClientState s) {
  switch (s) {
    case ClientState::PeerCreated:
      return "PeerCreated";
    case ClientState::ConnectingToMaster:
      return "ConnectingToMaster";
    case ClientState::Authenticating:
      return "Authenticating";
    case ClientState::ConnectedToMaster:
      return "ConnectedToMaster";
    case ClientState::JoiningLobby:
      return "JoiningLobby";
    case ClientState::JoinedLobby:
      return "JoinedLobby";
    case ClientState::Joining:
      return "Joining";
    case ClientState::Joined:
      return "Joined";
    case ClientState::Leaving:
      return "Leaving";
    case ClientState::Disconnecting:
      return "Disconnecting";
    case ClientState::Disconnected:
      return "Disconnected";
  }
  return "?";
}

const char* ConnectionStateName(ConnectionState s) {
  switch (s) {
    case ConnectionState::Disconnected:
      return "Disconnected";
    case ConnectionState::Connecting:
      return "Connecting";
    case ConnectionState::Connected:
      return "Connected";
    case ConnectionState::Disconnecting:
      return "Disconnecting";
  }
  return "?";
}

const char* DisconnectCauseName(DisconnectCause c) {
  switch (c) {
    case DisconnectCause::None:
      return "None";
    case DisconnectCause::DisconnectByClient:
      return "DisconnectByClient";
    case DisconnectCause::ServerUnreachable:
      return "ServerUnreachable";
    case DisconnectCause::ConnectionLost:
      return "ConnectionLost";
    case DisconnectCause::DisconnectByServer:
      return "DisconnectByServer";
    case DisconnectCause::MaxUsersReached:
      return "MaxUsersReached";
    case DisconnectCause::VersionMismatch:
      return "VersionMismatch";
  }
  return "?";
}

NetworkClient::NetworkClient(Engine& engine) : engine_(engine) {}

NetworkClient::~NetworkClient() {
  CloseHost();
  embedded_.reset();
  if (engine_.Statics<ClientSlot>().client == this) engine_.Statics<ClientSlot>().client = nullptr;
}

NetworkClient& NetworkClient::Of(Engine& engine) {
  auto& slot = engine.Statics<ClientSlot>();
  if (!slot.client) slot.client = &engine.AddSystem(std::make_unique<NetworkClient>(engine));
  return *slot.client;
}

void InstallNetwork(Engine& engine) {
  engine.registry().Register<NetworkView>();
  engine.registry().Register<NetworkTransform>();
  NetworkClient::Of(engine);
}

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

// ---- connection ----

ConnectionState NetworkClient::connectionState() const {
  if (offline_) return ConnectionState::Connected;
  switch (state_) {
    case ClientState::PeerCreated:
    case ClientState::Disconnected:
      return ConnectionState::Disconnected;
    case ClientState::ConnectingToMaster:
    case ClientState::Authenticating:
      return ConnectionState::Connecting;
    case ClientState::Disconnecting:
      return ConnectionState::Disconnecting;
    default:
      return ConnectionState::Connected;
  }
}

bool NetworkClient::StartHost(const std::string& address, uint32_t timeoutMs) {
  EnsureEnet();
  std::string hostName = address;
  uint16_t port = net::kDefaultPort;
  if (auto colon = address.rfind(':'); colon != std::string::npos) {
    hostName = address.substr(0, colon);
    try {
      int p = std::stoi(address.substr(colon + 1));
      if (p <= 0 || p > 65535) throw std::out_of_range("port");
      port = static_cast<uint16_t>(p);
    } catch (const std::exception&) {
      engine_.log().Write(LogLevel::Error, "network: bad server address '" + address + "'");
      return false;
    }
  }
  ENetAddress a{};
  if (enet_address_set_host(&a, hostName.c_str()) != 0) {
    engine_.log().Write(LogLevel::Error, "network: cannot resolve server '" + hostName + "'");
    return false;
  }
  a.port = port;
  host_ = enet_host_create(nullptr, 1, net::kChannelCount, 0, 0);
  if (!host_) {
    engine_.log().Write(LogLevel::Error, "network: cannot open a socket");
    return false;
  }
  host_->maximumPacketSize = 1u << 20;
  peer_ = enet_host_connect(host_, &a, net::kChannelCount, 0);
  if (!peer_) {
    CloseHost();
    return false;
  }
  enet_peer_timeout(peer_, 0, timeoutMs, timeoutMs);
  return true;
}

void NetworkClient::CloseHost() {
  if (host_) {
    if (peer_ && linkUp_) {
      enet_peer_disconnect_now(peer_, 0);
      enet_host_flush(host_);
    }
    enet_host_destroy(host_);
  }
  host_ = nullptr;
  peer_ = nullptr;
  linkUp_ = welcomed_ = false;
  reliable_.Clear();
  stream_.Clear();
  outNames_.clear();
}

bool NetworkClient::ConnectUsingSettings(std::string gameVersion) {
  if (host_) {
    engine_.log().Write(LogLevel::Warning, "network: already connected or connecting");
    return false;
  }
  if (gameVersion.empty() || gameVersion.size() > net::Limits::kGameVersion) {
    engine_.log().Write(LogLevel::Error, "network: bad game version '" + gameVersion + "'");
    return false;
  }
  if (offline_) {
    ClearRoom(false);
    offline_ = false;
  }
  gameVersion_ = std::move(gameVersion);
  userDisconnect_ = false;
  inLobby_ = false;
  address_ = settings_.server;
  probing_ = false;
  if (address_.empty()) {
    address_ = "127.0.0.1:" + std::to_string(net::kDefaultPort);
    probing_ = embeddedFactory_ && !embedded_;
  }
  if (!StartHost(address_, probing_ ? settings_.probeTimeoutMs : settings_.connectTimeoutMs)) {
    state_ = ClientState::Disconnected;
    Later([this] {
      Emit([](NetBehaviour& b) { b.OnConnectionFailed(DisconnectCause::ServerUnreachable); });
      Emit([](NetBehaviour& b) { b.OnDisconnected(DisconnectCause::ServerUnreachable); });
    });
    return false;
  }
  state_ = ClientState::ConnectingToMaster;
  return true;
}

void NetworkClient::Disconnect() {
  if (offline_) {
    ClearRoom(true);
    offline_ = false;
    state_ = ClientState::Disconnected;
    Later([this] { Emit([](NetBehaviour& b) { b.OnDisconnected(DisconnectCause::DisconnectByClient); }); });
    return;
  }
  if (!host_) return;
  userDisconnect_ = true;
  if (!linkUp_) {
    CloseHost();
    state_ = ClientState::Disconnected;
    Later([this] { Emit([](NetBehaviour& b) { b.OnDisconnected(DisconnectCause::DisconnectByClient); }); });
    return;
  }
  ReleaseHeld();
  Flush();
  enet_peer_disconnect_later(peer_, 0);
  state_ = ClientState::Disconnecting;
}

void NetworkClient::SetOfflineMode(bool on) {
  if (on == offline_) return;
  if (on) {
    if (host_) {
      bool wasUp = linkUp_;
      ClearRoom(true);
      CloseHost();
      if (wasUp)
        Later(
            [this] { Emit([](NetBehaviour& b) { b.OnDisconnected(DisconnectCause::DisconnectByClient); }); });
    }
    offline_ = true;
    inLobby_ = false;
    state_ = ClientState::ConnectedToMaster;
    Later([this] { Emit([](NetBehaviour& b) { b.OnConnectedToMaster(); }); });
  } else {
    ClearRoom(true);
    offline_ = false;
    state_ = ClientState::Disconnected;
  }
}

void NetworkClient::OnLinkDown() {
  bool wasUp = linkUp_;
  uint32_t reason = lastDisconnectData_;
  CloseHost();
  if (!wasUp && probing_) {
    probing_ = false;
    std::string err;
    if (embeddedFactory_) embedded_ = embeddedFactory_(net::kDefaultPort, &err);
    if (embedded_)
      engine_.log().Write(LogLevel::Info, "network: no server answered on " + address_ +
                                              "; started the built-in server inside the game");
    else
      engine_.log().Write(LogLevel::Warning, "network: no server on " + address_ +
                                                 " and the built-in one did not start (" + err +
                                                 "); trying again");
    if (StartHost(address_, settings_.connectTimeoutMs)) {
      state_ = ClientState::ConnectingToMaster;
      return;
    }
  }
  probing_ = false;
  DisconnectCause cause = DisconnectCause::ConnectionLost;
  if (userDisconnect_)
    cause = DisconnectCause::DisconnectByClient;
  else if (refused_ != DisconnectCause::None)
    cause = refused_;
  else if (!wasUp)
    cause = DisconnectCause::ServerUnreachable;
  else if (reason != 0)
    cause = DisconnectCause::DisconnectByServer;
  refused_ = DisconnectCause::None;
  ClearRoom(true);
  inLobby_ = false;
  state_ = ClientState::Disconnected;
  if (cause != DisconnectCause::DisconnectByClient) {
    engine_.log().Write(LogLevel::Warning, std::string("network: connection failed (") +
                                               DisconnectCauseName(cause) + ", server " + address_ + ")");
    if (cause != DisconnectCause::MaxUsersReached && cause != DisconnectCause::VersionMismatch)
      Emit([cause](NetBehaviour& b) { b.OnConnectionFailed(cause); });
  }
  Emit([cause](NetBehaviour& b) { b.OnDisconnected(cause); });
}

void NetworkClient::Service() {
  ENetEvent ev;
  bool down = false;
  // One socket read per frame; the acknowledgements then leave with this frame's flush.
  int r = enet_host_service(host_, &ev, 0);
  for (; host_ && !down && r > 0; r = host_ ? enet_host_check_events(host_, &ev) : 0) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        linkUp_ = true;
        enet_peer_timeout(peer_, 0, settings_.dropTimeoutMs, settings_.dropTimeoutMs);
        state_ = ClientState::Authenticating;
        Queue(net::Hello{net::kProtocolVersion, gameVersion_, nick_});
        Flush();
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        std::vector<net::Message> msgs;
        std::string err;
        bool ok = net::Decode(ev.packet->data, ev.packet->dataLength, msgs, &err);
        for (size_t i = 0; ok && i < msgs.size(); ++i)
          if (std::string bad = net::Validate(msgs[i]); !bad.empty()) ok = false, err = bad;
        enet_packet_destroy(ev.packet);
        if (!ok) {
          engine_.log().Write(LogLevel::Warning,
                              "network: dropped a malformed datagram from the server: " + err);
          break;
        }
        for (auto& m : msgs) inbox_.push_back(std::move(m));
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        lastDisconnectData_ = ev.data;
        down = true;
        break;
      default:
        break;
    }
  }
  if (down) {
    Deliver();
    OnLinkDown();
  }
}

// ---- frame ----

void NetworkClient::BeginFrame() {
  if (host_) Service();
  if (holding_) return;
  auto local = std::move(later_);
  later_.clear();
  for (auto& f : local) f();
  Deliver();
}

void NetworkClient::LateFrame() {
  double now = engine_.time().unscaledTime;
  if (online())
    for (auto& c : repeats_.EndFrame(now)) QueueNow(c);
  if (online() && Due(nextStream_, 1.0 / streamRate_, now)) WriteStreams(now);
  if (host_ && linkUp_ && (!reliable_.empty() || !stream_.empty()) && Due(nextFlush_, 1.0 / sendRate_, now))
    Flush();
}

void NetworkClient::Deliver() {
  while (!inbox_.empty() && !holding_) {
    net::Message m = std::move(inbox_.front());
    inbox_.pop_front();
    Handle(m);
  }
}

void NetworkClient::OnSceneLoaded() { holding_ = false; }

void NetworkClient::OnObjectDestroyed(GameObject& go) {
  for (auto* v : go.GetComponents<NetworkView>()) UnregisterView(*v);
}

// ---- sending ----

// Held state-like calls go out before anything queued after them.
template <class M>
void NetworkClient::Queue(const M& m) {
  if (repeats_.holding()) ReleaseHeld();
  QueueNow(m);
}

void NetworkClient::ReleaseHeld() {
  for (auto& c : repeats_.Release()) QueueNow(c);
}

template <class M>
void NetworkClient::QueueNow(const M& m) {
  net::Writer one;
  one.Add(m);
  if (one.size() > net::Limits::kClientDatagram / 2) {
    engine_.log().Write(LogLevel::Error,
                        "network: message too large (" + std::to_string(one.size()) + " bytes), not sent");
    return;
  }
  if (reliable_.size() + one.size() > net::Limits::kClientDatagram) Flush();
  reliable_.Append(one);
}

void NetworkClient::QueueStream(const net::Stream& m) {
  net::Writer one;
  one.Add(m);
  if (stream_.size() + one.size() > net::Limits::kClientDatagram) Flush();
  stream_.Append(one);
}

void NetworkClient::Flush() {
  if (!host_ || !linkUp_) return;
  for (auto [w, ch] :
       {std::pair{&reliable_, net::kReliableChannel}, std::pair{&stream_, net::kStreamChannel}}) {
    if (w->empty()) continue;
    ENetPacket* p =
        enet_packet_create(w->data(), w->size(), ch == net::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer_, ch, p) != 0) enet_packet_destroy(p);
    w->Clear();
  }
  enet_host_flush(host_);
}

uint32_t NetworkClient::OutNameId(std::string_view name) {
  std::string n(name);
  if (auto it = outNames_.find(n); it != outNames_.end()) return it->second;
  if (outNames_.size() >= net::Limits::kNamesPerPeer) return 0;
  auto id = static_cast<uint32_t>(outNames_.size() + 1);
  outNames_[n] = id;
  Queue(net::DefineName{id, n});
  return id;
}

void NetworkClient::SendRpc(NetworkView& v, std::string_view name, RpcTarget target,
                            std::vector<NetValue> args) {
  if (name.empty() || name.size() > net::Limits::kResourceName || args.size() > net::Limits::kArgs) {
    engine_.log().Write(LogLevel::Error, "network: remote call '" + std::string(name) +
                                             "' not sent: bad name or too many arguments");
    return;
  }
  PlayerRef me = localPlayer();
  bool runNow = target == RpcTarget::All || target == RpcTarget::AllBuffered;
  // An object spawned in a room that is gone (the connection dropped) has nobody to call, and
  // running it here would stamp the call with no sender.
  if (!offline_ && !room_ && v.viewId() != 0 && !v.isSceneView()) return;
  if (!online() || v.viewId() == 0 || !welcomed_) {
    if (runNow) {
      v.Dispatch(name, me, args);
    } else if (target == RpcTarget::AllViaServer) {
      Ref<NetworkView> ref(&v);
      Later([ref, n = std::string(name), args, me] {
        if (ref) ref->Dispatch(n, me, args);
      });
    }
    return;
  }
  uint32_t id = OutNameId(name);
  if (id == 0) {
    engine_.log().Write(LogLevel::Error,
                        "network: too many remote-call names; '" + std::string(name) + "' not sent");
    return;
  }
  net::Call call{v.viewId(), id, static_cast<uint8_t>(target), args};
  if ((target == RpcTarget::All || target == RpcTarget::Others) && v.IsStateLike(name)) {
    repeats_.Hold(std::move(call));
  } else {
    Queue(call);
    repeats_.Forget(v.viewId());
  }
  if (runNow) v.Dispatch(name, me, args);
}

void NetworkClient::WriteStreams(double now) {
  std::vector<std::pair<uint32_t, NetworkView*>> mine;
  for (auto& [id, ref] : views_)
    if (NetworkView* v = ref.get())
      if (v->hasStream() && v->isMine() && v->isActiveAndEnabled()) mine.emplace_back(id, v);
  std::sort(mine.begin(), mine.end());
  for (auto& [id, v] : mine) {
    net::Stream s;
    s.viewId = id;
    if (v->WriteStream(s.values, now)) QueueStream(s);
  }
}

// ---- lobby and rooms ----

bool NetworkClient::JoinLobby() {
  if (offline_ || !welcomed_) {
    engine_.log().Write(LogLevel::Warning, "network: cannot join the lobby: not connected to the server");
    return false;
  }
  Queue(net::JoinLobby{true});
  if (!room_) state_ = ClientState::JoiningLobby;
  return true;
}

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
  localActor_ = master_ = 1;
  players_ = {NetPlayer{PlayerRef(1), nick_, {}, true}};
  nextView_ = 1;
  state_ = ClientState::Joined;
  Later([this, created] {
    if (created) Emit([](NetBehaviour& b) { b.OnCreatedRoom(); });
    Emit([](NetBehaviour& b) { b.OnJoinedRoom(); });
  });
}

bool NetworkClient::CreateRoom(const std::string& name, RoomOptions opts) {
  if (!CanEnterRoom("create room")) return false;
  net::EnterRoom m{name, opts.maxPlayers, static_cast<uint8_t>(net::JoinMode::Create)};
  if (std::string bad = net::Validate(m); !bad.empty()) {
    engine_.log().Write(LogLevel::Warning, "network: create room: " + bad);
    return false;
  }
  if (offline_) return EnterOfflineRoom(name, opts.maxPlayers, true), true;
  Queue(m);
  state_ = ClientState::Joining;
  return true;
}

bool NetworkClient::JoinRoom(const std::string& name) {
  if (!CanEnterRoom("join room")) return false;
  net::EnterRoom m{name, 0, static_cast<uint8_t>(net::JoinMode::Join)};
  if (std::string bad = net::Validate(m); !bad.empty()) {
    engine_.log().Write(LogLevel::Warning, "network: join room: " + bad);
    return false;
  }
  if (offline_) return EnterOfflineRoom(name, 0, false), true;
  Queue(m);
  state_ = ClientState::Joining;
  return true;
}

bool NetworkClient::JoinOrCreateRoom(const std::string& name, RoomOptions opts) {
  if (!CanEnterRoom("join or create room")) return false;
  net::EnterRoom m{name, opts.maxPlayers, static_cast<uint8_t>(net::JoinMode::JoinOrCreate)};
  if (std::string bad = net::Validate(m); !bad.empty()) {
    engine_.log().Write(LogLevel::Warning, "network: join or create room: " + bad);
    return false;
  }
  if (offline_) return EnterOfflineRoom(name, opts.maxPlayers, true), true;
  Queue(m);
  state_ = ClientState::Joining;
  return true;
}

bool NetworkClient::LeaveRoom(bool becomeInactive) {
  if (!room_) return false;
  if (offline_) {
    ClearRoom(false);
    state_ = ClientState::ConnectedToMaster;
    Later([this] { Emit([](NetBehaviour& b) { b.OnLeftRoom(); }); });
    return true;
  }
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
  inNames_.clear();
  nextView_ = 1;
  players_.clear();
  for (auto& p : m.players)
    players_.push_back(NetPlayer{PlayerRef(p.actor), p.nick, p.props, p.actor == m.actor});
  state_ = ClientState::Joined;
  inLobby_ = false;
  engine_.log().Write(LogLevel::Info,
                      "network: joined room '" + m.name + "' as player " + std::to_string(m.actor));
  // A late joiner first loads the room's scene; what follows waits for it.
  if (autoSync_ && !m.scene.empty() && m.scene != engine_.sceneName()) StartSceneLoad(m.scene);
  if (m.created) Emit([](NetBehaviour& b) { b.OnCreatedRoom(); });
  Emit([](NetBehaviour& b) { b.OnJoinedRoom(); });
}

void NetworkClient::ClearRoom(bool emitLeft) {
  if (!room_) return;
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
  inNames_.clear();
  if (emitLeft) Emit([](NetBehaviour& b) { b.OnLeftRoom(); });
}

// ---- players ----

const NetPlayer* NetworkClient::FindPlayer(PlayerRef p) const {
  for (auto& x : players_)
    if (x.ref == p) return &x;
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
  for (auto& p : players_)
    if (p.isLocal) p.nickName = nick;
  if (welcomed_) Queue(net::SetNick{nick});
}

std::string NetworkClient::NickName(PlayerRef p) const {
  const NetPlayer* x = FindPlayer(p);
  return x ? x->nickName : std::string();
}

bool NetworkClient::SetPlayerProperties(PlayerRef p, const net::Properties& props) {
  NetPlayer* x = const_cast<NetPlayer*>(FindPlayer(p));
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
  for (auto& [k, v] : props) {
    if (std::holds_alternative<std::monostate>(v))
      x->props.erase(k);
    else
      x->props[k] = v;
  }
  if (online()) {
    Queue(m);
  } else {
    Later([this, p, props] { Emit([p, &props](NetBehaviour& b) { b.OnPlayerPropertiesUpdate(p, props); }); });
  }
  return true;
}

const NetValue* NetworkClient::PlayerProperty(PlayerRef p, std::string_view key) const {
  const NetPlayer* x = FindPlayer(p);
  if (!x) return nullptr;
  auto it = x->props.find(std::string(key));
  return it == x->props.end() ? nullptr : &it->second;
}

// ---- objects ----

void NetworkClient::RegisterView(NetworkView& v) {
  uint32_t id = v.viewId();
  if (id == 0) return;
  auto& slot = views_[id];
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
  if (it != views_.end() && (!it->second || it->second.get() == &v)) views_.erase(it);
}

void NetworkClient::ClaimSpawn(NetworkView& v) {
  if (!claim_ || claim_->view) return;
  claim_->view = &v;
  v.Assign(claim_->viewId, claim_->owner);
  RegisterView(v);
}

NetworkView* NetworkClient::FindView(uint32_t viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.get();
}

GameObject* NetworkClient::Instantiate(std::string_view resource, Vec3 position, float rotation,
                                       int /*group*/) {
  std::string name(resource);
  if (!engine_.content().HasTemplate(name)) {
    engine_.log().Write(LogLevel::Error, "network: cannot create '" + name + "': no such template");
    return nullptr;
  }
  uint32_t id = 0;
  if (room_) {
    if (nextView_ >= net::kViewsPerActor) {
      engine_.log().Write(LogLevel::Error, "network: out of view ids");
      return nullptr;
    }
    id = static_cast<uint32_t>(localActor_) * net::kViewsPerActor + nextView_++;
  } else {
    engine_.log().Write(LogLevel::Warning,
                        "network: not in a room: '" + name + "' is created as a local copy only");
  }
  // The object goes out first: calls its set-up sends must reach the others after it.
  bool send = online() && id != 0;
  if (send) Queue(net::Spawn{id, name, position, rotation});
  claim_ = SpawnClaim{id, localPlayer(), {}};
  GameObject* go = engine_.Instantiate(name, position, rotation);
  if (go && !claim_->view && id != 0) go->AddComponent<NetworkView>();
  claim_.reset();
  if (!go && send) Queue(net::Despawn{id});
  return go;
}

void NetworkClient::SpawnRemote(const net::Spawned& m) {
  if (!engine_.content().HasTemplate(m.resource)) {
    engine_.log().Write(LogLevel::Warning, "network: player " + std::to_string(m.owner) + " created '" +
                                               m.resource +
                                               "', which is not a template of this build; ignored");
    return;
  }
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
  if (!v || v->viewId() == 0 || !online()) {
    DestroyLocal(go);
    return true;
  }
  int32_t owner = v->owner().actor;
  bool ownerGone = v->isSceneView() || !FindPlayer(PlayerRef(owner));
  if (!v->isMine() && !(isMasterClient() && ownerGone)) {
    engine_.log().Write(LogLevel::Warning, "network: cannot destroy '" + go.name +
                                               "': it belongs to player " + std::to_string(owner));
    return false;
  }
  Queue(net::Despawn{v->viewId()});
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

bool NetworkClient::StartSceneLoad(const std::string& scene) {
  if (!engine_.content().HasScene(scene)) {
    engine_.log().Write(LogLevel::Warning, "network: scene '" + scene + "' is not in this build; not loaded");
    return false;
  }
  if (!engine_.LoadScene(scene)) return false;
  holding_ = true;
  return true;
}

bool NetworkClient::LoadLevel(std::string_view scene) {
  std::string target(scene);
  if (!engine_.content().HasScene(target)) {
    engine_.log().Write(LogLevel::Error, "network: cannot load scene '" + target + "': not in the build");
    return false;
  }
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

// ---- receiving ----

bool NetworkClient::Handle(net::Message& msg) {
  return std::visit(
      [this](auto& m) -> bool {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, net::Welcome>) {
          welcomed_ = true;
          state_ = ClientState::ConnectedToMaster;
          engine_.log().Write(LogLevel::Info, "network: connected to " + address_);
          Emit([](NetBehaviour& b) { b.OnConnectedToMaster(); });
        } else if constexpr (std::is_same_v<T, net::Refused>) {
          auto code = static_cast<net::ErrorCode>(m.code);
          refused_ = code == net::ErrorCode::MaxUsers ? DisconnectCause::MaxUsersReached
                                                      : DisconnectCause::VersionMismatch;
          engine_.log().Write(LogLevel::Warning, "network: the server refused this client: " + m.text);
          if (code == net::ErrorCode::MaxUsers) Emit([](NetBehaviour& b) { b.OnMaxUsersReached(); });
        } else if constexpr (std::is_same_v<T, net::LobbyJoined>) {
          inLobby_ = m.joined;
          if (!room_) state_ = m.joined ? ClientState::JoinedLobby : ClientState::ConnectedToMaster;
          if (m.joined) Emit([](NetBehaviour& b) { b.OnJoinedLobby(); });
        } else if constexpr (std::is_same_v<T, net::RoomList>) {
          roomList_.clear();
          for (auto& r : m.rooms) roomList_.push_back(RoomInfo{r.name, r.players, r.maxPlayers, r.open});
          Emit([this](NetBehaviour& b) { b.OnRoomListUpdate(roomList_); });
        } else if constexpr (std::is_same_v<T, net::LobbyStats>) {
          playersOnline_ = m.playersOnline;
          roomCount_ = m.rooms;
          Emit([](NetBehaviour& b) { b.OnLobbyStatisticsUpdate(); });
        } else if constexpr (std::is_same_v<T, net::RoomJoined>) {
          OnRoomJoined(m);
        } else if constexpr (std::is_same_v<T, net::OpFailed>) {
          auto code = static_cast<net::ErrorCode>(m.code);
          std::string text = net::ErrorText(code);
          if (!room_) state_ = inLobby_ ? ClientState::JoinedLobby : ClientState::ConnectedToMaster;
          engine_.log().Write(LogLevel::Info, "network: operation failed: " + text);
          if (m.op == static_cast<uint8_t>(net::Op::CreateRoom))
            Emit([code, &text](NetBehaviour& b) { b.OnCreateRoomFailed(code, text); });
          else if (m.op == static_cast<uint8_t>(net::Op::JoinRoom) ||
                   m.op == static_cast<uint8_t>(net::Op::JoinOrCreateRoom))
            Emit([code, &text](NetBehaviour& b) { b.OnJoinRoomFailed(code, text); });
        } else if constexpr (std::is_same_v<T, net::RoomLeft>) {
          state_ = ClientState::ConnectedToMaster;
          ClearRoom(true);
        } else if constexpr (std::is_same_v<T, net::PlayerEntered>) {
          if (!room_ || FindPlayer(PlayerRef(m.player.actor))) return true;
          players_.push_back(NetPlayer{PlayerRef(m.player.actor), m.player.nick, m.player.props, false});
          room_->playerCount = static_cast<int>(players_.size());
          for (auto& [id, ref] : views_)
            if (NetworkView* v = ref.get())
              if (v->isMine()) v->ForceStreamSend();
          repeats_.ForgetAll();  // the newcomer has seen none of them
          NetPlayer copy = players_.back();
          Emit([&copy](NetBehaviour& b) { b.OnPlayerEnteredRoom(copy); });
        } else if constexpr (std::is_same_v<T, net::PlayerLeft>) {
          auto it = std::find_if(players_.begin(), players_.end(),
                                 [&m](auto& p) { return p.ref.actor == m.actor; });
          if (it == players_.end()) return true;
          NetPlayer copy = *it;
          players_.erase(it);
          if (room_) room_->playerCount = static_cast<int>(players_.size());
          DestroyObjectsOf(m.actor);
          Emit([&copy](NetBehaviour& b) { b.OnPlayerLeftRoom(copy); });
        } else if constexpr (std::is_same_v<T, net::MasterSwitched>) {
          master_ = m.actor;
          PlayerRef p(m.actor);
          Emit([p](NetBehaviour& b) { b.OnMasterClientSwitched(p); });
        } else if constexpr (std::is_same_v<T, net::NickChanged>) {
          for (auto& p : players_)
            if (p.ref.actor == m.actor) p.nickName = m.nick;
        } else if constexpr (std::is_same_v<T, net::PropsChanged>) {
          NetPlayer* x = const_cast<NetPlayer*>(FindPlayer(PlayerRef(m.actor)));
          if (!x) return true;
          for (auto& [k, v] : m.props) {
            if (std::holds_alternative<std::monostate>(v))
              x->props.erase(k);
            else
              x->props[k] = v;
          }
          PlayerRef p(m.actor);
          Emit([p, &m](NetBehaviour& b) { b.OnPlayerPropertiesUpdate(p, m.props); });
        } else if constexpr (std::is_same_v<T, net::Spawned>) {
          SpawnRemote(m);
        } else if constexpr (std::is_same_v<T, net::Despawned>) {
          NetworkView* v = FindView(m.viewId);
          if (!v) return true;
          int32_t owner = v->owner().actor;
          bool ownerGone = v->isSceneView() || !FindPlayer(PlayerRef(owner));
          if (m.sender != owner && !(m.sender == master_ && ownerGone)) {
            engine_.log().Write(LogLevel::Warning, "network: destroy of view " + std::to_string(m.viewId) +
                                                       " by player " + std::to_string(m.sender) +
                                                       " (not its owner) dropped");
            return true;
          }
          DestroyLocal(v->gameObject());
        } else if constexpr (std::is_same_v<T, net::PlayerDespawned>) {
          if (m.sender != m.actor && m.sender != master_) return true;
          DestroyObjectsOf(m.actor);
        } else if constexpr (std::is_same_v<T, net::DefineName>) {
          if (inNames_.size() < kMaxInNames || inNames_.count(m.id)) inNames_[m.id] = m.name;
        } else if constexpr (std::is_same_v<T, net::Called>) {
          auto it = inNames_.find(m.method);
          if (it == inNames_.end()) {
            engine_.log().Write(LogLevel::Warning, "network: remote call with an unknown name id dropped");
            return true;
          }
          NetworkView* v = FindView(m.viewId);
          if (!v) {
            engine_.log().Write(LogLevel::Debug, "network: remote call '" + it->second +
                                                     "' for missing view " + std::to_string(m.viewId) +
                                                     " dropped");
            return true;
          }
          // Someone else's call may change what this client's state-like calls set.
          repeats_.Forget(m.viewId);
          v->Dispatch(it->second, PlayerRef(m.sender), m.args);
        } else if constexpr (std::is_same_v<T, net::Streamed>) {
          NetworkView* v = FindView(m.viewId);
          if (!v) return true;
          if (PlayerRef(m.sender) != v->owner()) {
            engine_.log().Write(LogLevel::Warning, "network: state stream of view " +
                                                       std::to_string(m.viewId) + " from player " +
                                                       std::to_string(m.sender) + " (not its owner) dropped");
            return true;
          }
          v->ReadStream(m.values, PlayerRef(m.sender));
        } else if constexpr (std::is_same_v<T, net::SceneChanged>) {
          roomScene_ = m.name;
          if (autoSync_ && !m.name.empty() && m.name != engine_.sceneName()) StartSceneLoad(m.name);
        } else if constexpr (std::is_same_v<T, net::Stats>) {
          // only tools ask for it
        } else {
          engine_.log().Write(LogLevel::Warning, "network: unexpected message from the server ignored");
        }
        return true;
      },
      msg);
}

}  // namespace bv
