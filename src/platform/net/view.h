// NetworkView: the per-object handle of the multiplayer layer. It knows the object's network id and
// owner, sends remote calls by method name, runs the calls its behaviours registered, and carries
// the object's state stream (written by the owner, read in the same order by everyone else).
//
//   void PlayerController::Awake() {
//     view = GetComponent<NetworkView>();
//     view->RegisterRpc("SetupPlayerName", this, &PlayerController::SetupPlayerName);
//     view->RegisterRpc("SpawnBullet1", this, &PlayerController::SpawnBullet1, {.senderArg = 0});
//     view->AddStream(this, [this](StreamWriter& w) { w.Send(m_Player); w.Send(CurrentHealth); },
//                           [this](StreamReader& r) { m_Player = r.Receive<PlayerRef>(); ... });
//   }
//   view->Rpc("SetupPlayerName", RpcTarget::AllBuffered, nick);
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/net/protocol.h"

namespace bv {

using RpcTarget = net::Target;

struct RpcOptions {
  // Index of an argument that must name the sending player; a call where it does not is dropped.
  int senderArg = -1;
  // The handler only sets state of its own object to values fixed by the call's name and arguments
  // (no triggers, no counters, nothing read from elsewhere), and nothing but such calls sets that
  // state on the other copies. A frame's state-like calls that repeat the previous frame's exactly
  // are then not sent (net::RepeatFilter). Only calls to All or Others.
  bool stateLike = false;
};

namespace netdetail {
template <class T>
struct Wire {
  using type = T;
};
template <>
struct Wire<int> {
  using type = int32_t;
};
template <class T>
using WireT = typename Wire<std::decay_t<T>>::type;
template <class T>
concept WireType = requires {
  std::get<WireT<T>>(std::declval<NetValue&>());
};
template <class T>
NetValue ToNet(const T& v) {
  static_assert(WireType<T>, "this type cannot travel over the network");
  return NetValue(std::in_place_type<WireT<T>>, v);
}
template <class T>
constexpr size_t IndexOf() {
  return NetValue(std::in_place_type<WireT<T>>).index();
}
}  // namespace netdetail

class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StreamWriter {
 public:
  template <class T>
  void Send(const T& v) {
    values_.push_back(netdetail::ToNet(v));
  }
  std::vector<NetValue>& values() { return values_; }

 private:
  std::vector<NetValue> values_;
};

class StreamReader {
 public:
  StreamReader(const std::vector<NetValue>& values, PlayerRef sender) : values_(values), sender_(sender) {}
  // The next value; a missing value or one of another type aborts the read (StreamError).
  template <class T>
  T Receive() {
    using W = netdetail::WireT<T>;
    if (next_ >= values_.size()) throw StreamError("state stream ended early");
    const NetValue& v = values_[next_];
    auto* p = std::get_if<W>(&v);
    if (!p)
      throw StreamError(std::string("state stream value ") + std::to_string(next_ + 1) + " is " +
                        NetTypeName(v) + ", expected " + NetTypeNameOf<W>());
    ++next_;
    return static_cast<T>(*p);
  }
  PlayerRef sender() const { return sender_; }
  size_t remaining() const { return values_.size() - next_; }

 private:
  const std::vector<NetValue>& values_;
  size_t next_ = 0;
  PlayerRef sender_;
};

// An owner's unchanged stream state goes out again this often.
inline constexpr double kStreamRefreshSeconds = 1.0;

class NetworkView : public Behaviour {
  BV_BEHAVIOUR(NetworkView)
 public:
  // Set in scene data for a view that is part of a scene (1 to 65535, unique in the scene); such a
  // view belongs to the room's master client.
  int sceneViewId = 0;
  static void Describe(Fields<NetworkView>& f) { f.Field("sceneViewId", &NetworkView::sceneViewId); }

  void Awake() override;
  void OnDestroy() override;

  uint32_t viewId() const { return viewId_; }
  PlayerRef owner() const;
  // Owned by this client: its creator, the master client for scene views, and everything while not
  // in an online room.
  bool isMine() const;
  bool isSceneView() const { return viewId_ != 0 && net::ViewOwnerActor(viewId_) == 0; }

  template <class B, class... A>
  void RegisterRpc(std::string_view name, B* self, void (B::*fn)(A...), RpcOptions opts = {}) {
    RegisterRpcFn<std::decay_t<A>...>(
        name, self, [self, fn](A... a) { (self->*fn)(std::forward<A>(a)...); }, opts);
  }
  template <class... A, class F>
  void RegisterRpcFn(std::string_view name, Behaviour* owner, F fn, RpcOptions opts = {}) {
    Handler h;
    h.owner = owner;
    h.types = {netdetail::IndexOf<A>()...};
    h.senderArg = opts.senderArg;
    h.stateLike = opts.stateLike;
    h.call = [fn](const std::vector<NetValue>& args) {
      Invoke<A...>(fn, args, std::index_sequence_for<A...>{});
    };
    handlers_[std::string(name)].push_back(std::move(h));
  }
  bool HasRpc(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }
  // Every handler registered for the name is state-like.
  bool IsStateLike(std::string_view name) const;

  template <class... A>
  void Rpc(std::string_view name, RpcTarget target, const A&... args) {
    SendRpc(name, target, {netdetail::ToNet(args)...});
  }
  void SendRpc(std::string_view name, RpcTarget target, std::vector<NetValue> args);
  // The sender of the call being handled right now.
  PlayerRef rpcSender() const { return rpcSender_; }

  // Stream parts run in the order they were added.
  void AddStream(Behaviour* owner, std::function<void(StreamWriter&)> write,
                 std::function<void(StreamReader&)> read);
  bool hasStream() const { return !streams_.empty(); }
  // The next stream tick sends even when nothing changed (a player joined).
  void ForceStreamSend() { forceSend_ = true; }

  // ---- used by the client ----
  // Runs a received call. False (with a log line) when it was dropped.
  bool Dispatch(std::string_view name, PlayerRef sender, const std::vector<NetValue>& args);
  // False when unchanged, unless kStreamRefreshSeconds passed since the last send (an unreliable
  // stream's last change may have been lost).
  bool WriteStream(std::vector<NetValue>& out, double now);
  void ReadStream(const std::vector<NetValue>& values, PlayerRef sender);
  void Assign(uint32_t viewId, PlayerRef owner);
  PlayerRef spawnOwner() const { return owner_; }

 private:
  struct Handler {
    Ref<Behaviour> owner;
    std::vector<size_t> types;
    int senderArg = -1;
    bool stateLike = false;
    std::function<void(const std::vector<NetValue>&)> call;
  };
  struct StreamPart {
    Ref<Behaviour> owner;
    std::function<void(StreamWriter&)> write;
    std::function<void(StreamReader&)> read;
  };
  template <class... A, class F, size_t... I>
  static void Invoke(const F& fn, const std::vector<NetValue>& args, std::index_sequence<I...>) {
    (void)args;
    fn(static_cast<A>(std::get<netdetail::WireT<A>>(args[I]))...);
  }

  uint32_t viewId_ = 0;
  PlayerRef owner_;
  std::map<std::string, std::vector<Handler>, std::less<>> handlers_;
  std::vector<StreamPart> streams_;
  std::vector<NetValue> lastSent_;
  double lastSentAt_ = 0;
  bool forceSend_ = true;
  PlayerRef rpcSender_;
};

}  // namespace bv
