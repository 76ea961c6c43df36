/*
 * Gives a networked object its id and owner, routes remote calls to registered handlers, and packs
 * and unpacks its state stream. Awake obtains the identity, on which owner and isMine then rely.
 * Dispatch checks an incoming call against each handler before running it. WriteStream and
 * ReadStream walk the same list of parts, so both ends must add their parts in the same order.
 */
#include "platform/net/view.h"

#include "platform/net/view_host.h"

namespace bv {
namespace {

// An int and a string give "(int, string)"; no arguments give "()".
std::string TypeList(const std::vector<NetValue>& args) {
  std::string s;
  for (auto& a : args) s += (s.empty() ? "" : ", ") + std::string(NetTypeName(a));
  return "(" + s + ")";
}

}  // namespace

void NetworkView::Awake() {
  auto& net = ViewHost::Of(engine());
  if (sceneViewId > 0) {
    if (static_cast<uint32_t>(sceneViewId) >= net::kViewsPerActor) {
      engine().log().Write(LogLevel::Error, "NetworkView on '" + gameObject().Path() + "': sceneViewId " +
                                                std::to_string(sceneViewId) +
                                                " is out of range (1 to 65535)");
      // The view stays unregistered with id 0, which isMine treats as owned locally.
      return;
    }
    // Scene views store nobody as owner, because owner() looks up the current master client each
    // time and so follows a change of master.
    Assign(static_cast<uint32_t>(sceneViewId), PlayerRef());
    net.RegisterView(*this);
  } else {
    net.ClaimSpawn(*this);
  }
}

void NetworkView::OnDestroy() { ViewHost::Of(engine()).UnregisterView(*this); }

void NetworkView::Assign(uint32_t viewId, PlayerRef owner) {
  viewId_ = viewId;
  owner_ = owner;
}

PlayerRef NetworkView::owner() const {
  if (isSceneView()) return ViewHost::Of(engine()).masterClient();
  return owner_;
}

bool NetworkView::isMine() const {
  auto& net = ViewHost::Of(engine());
  if (!net.online() || viewId_ == 0) return true;
  // Online means in a room, where the master client owns the scene views.
  if (isSceneView()) return net.masterClient() == net.localPlayer();
  return owner_ == net.localPlayer();
}

void NetworkView::SendRpc(std::string_view name, RpcTarget target, std::vector<NetValue> args) {
  ViewHost::Of(engine()).SendRpc(*this, name, target, std::move(args));
}

void NetworkView::AddStream(Behaviour* owner, std::function<void(StreamWriter&)> write,
                            std::function<void(StreamReader&)> read) {
  streams_.push_back(StreamPart{owner, std::move(write), std::move(read)});
  // A new part changes what the stream contains, so the next WriteStream sends without comparing.
  forceSend_ = true;
}

bool NetworkView::IsStateLike(std::string_view name) const {
  auto it = handlers_.find(name);
  if (it == handlers_.end() || it->second.empty()) return false;
  // One handler that is not state-like is enough to rule the name out, since skipping a repeated
  // call would skip that handler too.
  for (auto& h : it->second)
    if (!h.stateLike) return false;
  return true;
}

bool NetworkView::Dispatch(std::string_view name, PlayerRef sender, const std::vector<NetValue>& args) {
  auto& log = engine().log();
  auto it = handlers_.find(name);
  if (it == handlers_.end()) {
    log.Write(LogLevel::Warning, "remote call '" + std::string(name) + "' from player " +
                                     std::to_string(sender.actor) + " dropped: '" + gameObject().name +
                                     "' does not accept it");
    return false;
  }
  bool ran = false;
  // Handlers are judged one by one: a mismatch drops the call for that handler, while others under
  // the same name may still run.
  for (auto& h : it->second) {
    if (!h.owner) continue;
    bool typesOk = args.size() == h.types.size();
    // Types must match exactly, with no conversion: an int sent to a handler that takes a float is
    // dropped. This also protects Invoke, whose std::get would throw on another type.
    for (size_t i = 0; typesOk && i < args.size(); ++i) typesOk = args[i].index() == h.types[i];
    if (!typesOk) {
      log.Write(LogLevel::Warning, "remote call '" + std::string(name) + "' from player " +
                                       std::to_string(sender.actor) + " dropped: arguments " +
                                       TypeList(args) + " do not match what '" + gameObject().name +
                                       "' accepts");
      continue;
    }
    if (h.senderArg >= 0) {
      // An index past the arguments, or an argument that is not a player, leaves named null; the
      // call is then dropped and logged as naming player 0.
      auto* named = static_cast<size_t>(h.senderArg) < args.size()
                        ? std::get_if<PlayerRef>(&args[h.senderArg])
                        : nullptr;
      if (!named || *named != sender) {
        log.Write(LogLevel::Warning, "remote call '" + std::string(name) + "' dropped: it names player " +
                                         std::to_string(named ? named->actor : 0) +
                                         " but was sent by player " + std::to_string(sender.actor));
        continue;
      }
    }
    // Saved and put back so that a dispatch nested inside a handler leaves the outer handler's
    // rpcSender() correct afterwards.
    PlayerRef outer = rpcSender_;
    rpcSender_ = sender;
    h.call(args);
    rpcSender_ = outer;
    ran = true;
  }
  return ran;
}

bool NetworkView::WriteStream(std::vector<NetValue>& out, double now) {
  StreamWriter w;
  for (auto& p : streams_)
    if (p.owner && p.write) p.write(w);
  // With a period of 1.0 and a send at 10.0, unchanged values are held back at 10.5 and sent again
  // at 11.0.
  bool refreshDue = now - lastSentAt_ >= kStreamRefreshSeconds;
  if (!forceSend_ && !refreshDue && w.values() == lastSent_) return false;
  forceSend_ = false;
  lastSentAt_ = now;
  // Copied before the next line moves the values out; the other way round, lastSent_ would no
  // longer hold what was sent.
  lastSent_ = w.values();
  out = std::move(w.values());
  return true;
}

void NetworkView::ReadStream(const std::vector<NetValue>& values, PlayerRef sender) {
  // One reader serves all parts, so each continues where the one before stopped. A StreamError
  // ends the whole pass, and values that handlers had already applied stay applied.
  StreamReader r(values, sender);
  try {
    for (auto& p : streams_)
      if (p.owner && p.read) p.read(r);
  } catch (const StreamError& e) {
    engine().log().Write(LogLevel::Warning,
                         "state stream of '" + gameObject().name + "' aborted: " + e.what());
  }
}

}  // namespace bv
