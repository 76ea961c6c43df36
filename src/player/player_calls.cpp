// The remote calls a fighter accepts: one row per call with its argument types and who may send
// it, plus every spawn and launch handler of the skill table.
#include <functional>
#include <map>

#include "combat/skill_table.h"
#include "platform/core/log.h"
#include "platform/net/client.h"
#include "player/player_controller.h"

namespace bv {

namespace {

// Player: the sending player. PlayerFacing: the firing player and whether the firing fighter faced
// right at the call. OtherPlayer: any player of the room.
enum class Args { None, String, Int, Bool, Player, PlayerFacing, OtherPlayer, Point };
// Owner: only the fighter's owner sends it. Anyone: any client whose copy saw the event.
enum class From { Owner, Anyone };

struct CallRow {
  Args args;
  From from;
  std::function<void(PlayerController&, const CallArgs&)> run;
  // Only sets animator bools and the aura's visibility to fixed values, which nothing else sets on
  // other clients' copies: frame-after-frame repeats need not be sent.
  bool stateLike = false;
};

template <class T>
const T& Arg(const CallArgs& a) {
  return std::get<T>(a[0]);
}

using P = PlayerController;
const std::map<std::string, CallRow, std::less<>>& CallTable() {
  static const std::map<std::string, CallRow, std::less<>> table = [] {
    std::map<std::string, CallRow, std::less<>> t;
    auto none = [&t](const char* n, From from, void (P::*fn)()) {
      t[n] = {Args::None, from, [fn](P& p, const CallArgs&) { (p.*fn)(); }};
    };
    auto routine = [&t](const char* n, From from, Routine (P::*fn)()) {
      t[n] = {Args::None, from, [fn, n](P& p, const CallArgs&) { p.StartRoutine((p.*fn)(), n); }};
    };
    auto anim = [&t](const char* n, std::function<void(P&)> f) {
      t[n] = {Args::None, From::Owner, [f](P& p, const CallArgs&) { f(p); }, true};
    };
    t["SetupPlayerName"] = {Args::String, From::Owner,
                            [](P& p, const CallArgs& a) { p.SetupPlayerName(Arg<std::string>(a)); }};
    // Also sent by any client whose copy reached a finish.
    t["ApaSihWoy"] = {Args::Int, From::Anyone, [](P& p, const CallArgs& a) { p.ApaSihWoy(Arg<int32_t>(a)); }};
    t["iniapa"] = {Args::String, From::Owner, [](P& p, const CallArgs& a) { p.iniapa(Arg<std::string>(a)); }};
    t["inistringcyan"] = {Args::String, From::Owner,
                          [](P& p, const CallArgs& a) { p.inistringcyan(Arg<std::string>(a)); }};
    t["inisendbool"] = {Args::Bool, From::Owner,
                        [](P& p, const CallArgs& a) { p.inisendbool(Arg<bool>(a)); }};
    none("Keluarincahaya", From::Anyone, &P::Keluarincahaya);
    none("UpdateMagazine", From::Anyone, &P::UpdateMagazine);
    // The owner's state stream rules health on every copy, so only the owner's copy may say it died:
    // anyone else's "Die" would kill a fighter on demand.
    none("Die", From::Owner, &P::Die);
    none("DoRespawn", From::Owner, &P::DoRespawn);
    t["KilledBy"] = {Args::OtherPlayer, From::Owner,
                     [](P& p, const CallArgs& a) { p.KilledBy(Arg<PlayerRef>(a)); }};
    routine("GetDamageEffect", From::Anyone, &P::GetDamageEffect);
    routine("GetHealthEffect", From::Anyone, &P::GetHealthEffect);
    routine("GetAmmoEffect", From::Anyone, &P::GetAmmoEffect);
    t["getmousebtndown"] = {Args::Point, From::Owner,
                            [](P& p, const CallArgs& a) { p.getmousebtndown(Arg<Vec3>(a)); }};
    none("getmousebtnup", From::Owner, &P::getmousebtnup);
    none("getmousebtn", From::Owner, &P::getmousebtn);
    anim("ChargeIdle", [](P& p) {
      p.SetBool("chargeidle", true);
      if (p.particlefield) p.particlefield->SetActive(true);
    });
    anim("ChargeIdlefalse", [](P& p) { p.SetBool("chargeidle", false); });
    anim("ChargeDua", [](P& p) { p.SetBool("charge", true); });
    anim("ChargeDuafalse", [](P& p) { p.SetBool("charge", false); });
    anim("CurrentBulletMore", [](P& p) {
      p.SetBool("chargeidle", false);
      p.SetBool("charge", false);
    });
    anim("mulaiCharge", [](P& p) {
      p.SetBool("chargeidle", false);
      p.SetBool("charge", false);
      p.SetBool("YoCharge", true);
    });
    anim("StopCharge", [](P& p) {
      p.SetBool("YoCharge", false);
      if (p.particlefield) p.particlefield->SetActive(false);
    });
    anim("StopParticle", [](P& p) {
      if (p.particlefield) p.particlefield->SetActive(false);
    });
    anim("StopChargeidle", [](P& p) { p.SetBool("chargeidle", false); });
    t["BlinkDisana"] = {Args::Player, From::Owner, [](P& p, const CallArgs&) { p.SetTrigger("Blink"); }};
    for (const SpawnHandler& h : kSpawnHandlers) {
      const SpawnHandler* hp = &h;
      t[std::string(h.name)] = {Args::PlayerFacing, From::Owner, [hp](P& p, const CallArgs& a) {
                                  p.RunSpawnHandler(*hp, Arg<PlayerRef>(a), std::get<bool>(a[1]));
                                }};
    }
    return t;
  }();
  return table;
}

bool Fits(Args want, const CallArgs& a) {
  switch (want) {
    case Args::None:
      return a.empty();
    case Args::String:
      return a.size() == 1 && std::holds_alternative<std::string>(a[0]);
    case Args::Int:
      return a.size() == 1 && std::holds_alternative<int32_t>(a[0]);
    case Args::Bool:
      return a.size() == 1 && std::holds_alternative<bool>(a[0]);
    case Args::Player:
    case Args::OtherPlayer:
      return a.size() == 1 && std::holds_alternative<PlayerRef>(a[0]);
    case Args::PlayerFacing:
      return a.size() == 2 && std::holds_alternative<PlayerRef>(a[0]) && std::holds_alternative<bool>(a[1]);
    case Args::Point:
      return a.size() == 1 && std::holds_alternative<Vec3>(a[0]);
  }
  return false;
}

}  // namespace

bool PlayerController::Receive(std::string_view call, const CallArgs& args, PlayerRef sender) {
  const auto& table = CallTable();
  auto it = table.find(call);
  if (it == table.end()) {
    LogWarning("fighter: dropped unknown call " + std::string(call));
    return false;
  }
  const CallRow& row = it->second;
  if (!Fits(row.args, args)) {
    LogWarning("fighter: dropped " + std::string(call) + " with arguments of the wrong kind");
    return false;
  }
  if (row.from == From::Owner && sender != Owner()) {
    LogWarning("fighter: dropped " + std::string(call) + " from player " + std::to_string(sender.actor) +
               ", who does not own this fighter");
    return false;
  }
  // The firing player named in a spawn call must be the one who sent it, or a bot that the sender
  // drives through this fighter it owns.
  const bool names = row.args == Args::Player || row.args == Args::PlayerFacing;
  const PlayerRef named = names ? std::get<PlayerRef>(args[0]) : PlayerRef();
  if (names && named != sender && !(sender == Owner() && DrivenBy(named, sender))) {
    LogWarning("fighter: dropped " + std::string(call) + " naming player " +
               std::to_string(std::get<PlayerRef>(args[0]).actor) + " but sent by " +
               std::to_string(sender.actor));
    return false;
  }
  row.run(*this, args);
  return true;
}

bool PlayerController::DrivenBy(PlayerRef bot, PlayerRef controller) const {
  if (driven_ && bot == m_Player && controller == Owner()) return true;
  const NetworkClient& net = NetworkClient::Of(engine());
  return bot && bot != controller && net.ControllerOf(bot) == controller;
}

void PlayerController::Send(std::string_view call, RpcTarget target, CallArgs args) {
  if (view_)
    view_->SendRpc(call, target, std::move(args));
  else
    Receive(call, args, LocalPlayer());
}

void PlayerController::RegisterCalls() {
  if (!view_) return;
  Ref<PlayerController> me(this);
  view_->AddStream(
      this,
      [me](StreamWriter& w) {
        if (me) me->WriteStream(w);
      },
      [me](StreamReader& r) {
        if (!me) return;
        if (r.sender() != me->Owner()) {
          LogWarning("fighter: state stream from player " + std::to_string(r.sender().actor) + " ignored");
          return;
        }
        const PlayerRef before = me->m_Player;
        me->ReadStream(r);
        // The owner plays as itself or as a bot it drives, never as another player.
        if (me->m_Player != me->Owner() && !me->DrivenBy(me->m_Player, me->Owner())) {
          LogWarning("fighter: stream naming player " + std::to_string(me->m_Player.actor) + " by " +
                     std::to_string(me->Owner().actor) + " ignored");
          me->m_Player = before;
        }
      });
  for (const auto& [name, row] : CallTable()) {
    Ref<PlayerController> self(this);
    auto pass = [self, n = name](CallArgs args) {
      if (self) self->Receive(n, args, self->view_ ? self->view_->rpcSender() : PlayerRef());
    };
    switch (row.args) {
      case Args::None:
        view_->RegisterRpcFn<>(name, this, [pass] { pass({}); }, {.stateLike = row.stateLike});
        break;
      case Args::String:
        view_->RegisterRpcFn<std::string>(name, this, [pass](std::string v) { pass({NetValue(v)}); });
        break;
      case Args::Int:
        view_->RegisterRpcFn<int32_t>(name, this, [pass](int32_t v) { pass({NetValue(v)}); });
        break;
      case Args::Bool:
        view_->RegisterRpcFn<bool>(name, this, [pass](bool v) { pass({NetValue(v)}); });
        break;
      case Args::Player:
      case Args::OtherPlayer:
        view_->RegisterRpcFn<PlayerRef>(name, this, [pass](PlayerRef v) { pass({NetValue(v)}); });
        break;
      case Args::PlayerFacing:
        view_->RegisterRpcFn<PlayerRef, bool>(name, this, [pass](PlayerRef v, bool f) {
          CallArgs a(2);
          a[0] = v;
          a[1] = f;
          pass(std::move(a));
        });
        break;
      case Args::Point:
        view_->RegisterRpcFn<Vec3>(name, this, [pass](Vec3 v) { pass({NetValue(v)}); });
        break;
    }
  }
}

}  // namespace bv
