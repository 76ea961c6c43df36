#include "match/bot_controller.h"

#include <cmath>

#include "level/bullet.h"
#include "match/supply.h"
#include "platform/core/dump.h"
#include "platform/physics/physics.h"
#include "player/player_controller.h"

namespace bv {

namespace {

constexpr float kArrive = 0.35f;  // how close to a take-off point counts as there
constexpr float kSameHeight = 1.6f;
constexpr float kSafe = 0.5f;  // kept from the end of a surface with no way on

}  // namespace

BotReach BotReachOf(Engine& engine, const PlayerController& f) {
  BotReach r;
  const Rigidbody2D* body = f.m_Body.get();
  const float mass = body && body->mass > 0 ? body->mass : 1;
  const float g = std::fabs(PhysicsWorld::Of(engine).gravity().y) * (body ? body->gravityScale : 1);
  const float v0 = f.JumpForce * engine.time().fixedDeltaTime / mass;
  if (g > 0 && v0 > 0) {
    r.jumpSpeed = v0 * 0.96f;  // measured climbs fall a little short of the ideal arc
    r.gravity = g;
  }
  r.runSpeed = f.Speed;
  r.blink = f.blinkDistance;
  return r;
}

std::optional<BotLevel> BotLevelNamed(std::string_view name) {
  if (name == "easy") return BotLevel::Easy;
  if (name == "normal") return BotLevel::Normal;
  if (name == "hard") return BotLevel::Hard;
  return std::nullopt;
}

std::vector<int> BotSkills(BotLevel level) {
  switch (level) {
    case BotLevel::Easy:
      return {1, 2};
    case BotLevel::Normal:
      return {1, 2, 3, 5};
    case BotLevel::Hard:
      return {1, 2, 3, 4, 5, 6};
  }
  return {1};
}

void BotController::Describe(Fields<BotController>& f) {
  f.Field("respawnDelay", &BotController::respawnDelay);
}

BotController::Tuning BotController::Tune() const {
  switch (level) {
    case BotLevel::Easy:
      return {0.4f, 0.35f, 1.0f, 0};
    case BotLevel::Normal:
      return {0.2f, 0.6f, 0.6f, 0.3f};
    case BotLevel::Hard:
      return {0.08f, 0.9f, 0.3f, 0.85f};
  }
  return {0.2f, 0.5f, 0.5f, 0};
}

void BotController::Start() {
  me_ = GetComponent<PlayerController>();
  if (!me_) {
    LogWarning("bot: no fighter to drive on " + gameObject().name);
    return;
  }
  if (skills.empty()) skills = BotSkills(level);
  arsenal_ = BotSkillReach(engine(), *me_, skills);
  Plan();
  me_->DriveBy(this);
  if (auto* foot = me_->m_FootColider.get()) feetBelow_ = foot->radius - foot->offset.y;
}

void BotController::OnDestroy() {
  if (me_) me_->DriveBy(nullptr);
}

bool BotController::ButtonDown(std::string_view name) const { return down_.count(name) > 0; }

float BotController::Axis(std::string_view name) const { return name == "Horizontal" ? axis_ : 0.0f; }

bool BotController::Unlocked(int skill) const {
  return std::find(skills.begin(), skills.end(), skill) != skills.end();
}

void BotController::Press(const std::string& button) {
  down_.insert(button);
  ++presses_[button];
}

void BotController::Down(PlayerController& fighter) {
  StartRoutine(RespawnLater(Ref<PlayerController>(&fighter)), "RespawnLater");
}

Routine BotController::RespawnLater(Ref<PlayerController> fighter) {
  co_await WaitForSeconds{respawnDelay};
  if (fighter && fighter->isDead) fighter->Respawn();
}

const PlayerController* BotController::ChooseTarget(const PlayerController& me) {
  const Vec2 at = me.transform().position().xy();
  const PlayerController* best = nullptr;
  float bestD = 1e9f;
  for (PlayerController* f : engine().FindObjectsOfType<PlayerController>()) {
    if (f == &me || f->isDead) continue;
    Vec2 d = f->transform().position().xy() - at;
    float dist = std::sqrt(d.x * d.x + d.y * d.y);
    if (target_.get() == &f->gameObject()) dist *= 0.7f;  // keep to the one already chosen
    if (!Reachable(me, f->transform().position().xy() - Vec2{0, feetBelow_})) dist += 30;
    if (dist < bestD) bestD = dist, best = f;
  }
  target_ = best ? &best->gameObject() : nullptr;
  return best;
}

std::optional<Vec2> BotController::CrateWanted(const PlayerController& me) const {
  // Hurt and not winning: a fighter closing in on a weaker target finishes it first.
  const PlayerController* foe = target_ ? target_->GetComponent<PlayerController>() : nullptr;
  const bool hurt = me.CurrentHealth * 2 <= me.MaxHealth && (!foe || foe->CurrentHealth >= me.CurrentHealth);
  const bool empty = me.CurrentBullets == 0;
  if (!hurt && !empty) return std::nullopt;
  const Vec2 at = me.transform().position().xy();
  std::optional<Vec2> best;
  // Ammunition only when it is near (charging also refills); a potion nearer than the foe.
  float bestD = empty && !hurt ? 10.0f : 1e9f;
  if (hurt && foe) {
    const Vec2 f = foe->transform().position().xy();
    bestD = std::max(4.0f, std::fabs(f.x - at.x) + std::fabs(f.y - at.y));
  }
  for (Supply* s : engine().FindObjectsOfType<Supply>()) {
    const bool fits = s->type == SupplyType::Potion ? hurt : empty;
    if (!fits) continue;
    Vec2 p = s->transform().position().xy();
    if (!Reachable(me, p)) continue;
    float d = std::fabs(p.x - at.x) + std::fabs(p.y - at.y);
    if (d < bestD) bestD = d, best = p;
  }
  return best;
}

bool BotController::Reachable(const PlayerController& me, Vec2 p) const {
  const Vec2 at = me.transform().position().xy();
  auto from = graph_.SurfaceNear({at.x, at.y - feetBelow_});
  if (!from) from = graph_.SurfaceBelow({at.x, at.y - feetBelow_ + 0.3f});
  auto to = graph_.SurfaceNear(p);
  if (!to) to = graph_.SurfaceBelow({p.x, p.y + 0.3f});
  if (!from || !to) return false;
  return *from == *to || graph_.NextLink(*from, at.x, *to).has_value();
}

bool BotController::Incoming(const PlayerController& me) const {
  const Vec2 at = me.transform().position().xy();
  for (ProjectileBase* p : engine().FindObjectsOfType<ProjectileBase>()) {
    if (p->m_Owner == me.m_Player || !p->m_Body) continue;
    const Vec2 pos = p->transform().position().xy();
    const Vec2 v = p->m_Body->velocity();
    const float dx = at.x - pos.x;
    if (std::fabs(pos.y - at.y) > 1.2f || dx * v.x <= 0 || std::fabs(v.x) < 0.5f) continue;
    // A jump clears body height after about 0.1 s and stays clear for most of a second.
    const float arrives = std::fabs(dx) / std::fabs(v.x);
    if (arrives > 0.1f && arrives < 0.5f) return true;
  }
  return false;
}

void BotController::Steer(PlayerController& me, Vec2 feet, Vec2 goal, float slack) {
  const Vec2 v = me.m_Body ? me.m_Body->velocity() : Vec2{};
  if (!me.m_IsGrounded) {
    // Come to rest on something that is not ground (another fighter's head, a barrel): the move
    // under way is over.
    resting_ = std::fabs(v.y) < 0.05f ? resting_ + 1 : 0;
    if (resting_ > 6) inAir_.reset();
    // In the air: aim for the landing spot of the move under way.
    if (inAir_) {
      // Beside the surface aimed at and still below its top: rise clear of its edge first.
      const BotNavGraph::Surface& to = graph_.surfaces()[static_cast<size_t>(inAir_->to)];
      const float off = std::max(to.x0 - feet.x, feet.x - to.x1);
      const bool underEdge = v.y > 0 && feet.y < to.top + 0.1f && off > -0.3f && off < 0.9f;
      const float dx = inAir_->landX - feet.x;
      axis_ = underEdge || std::fabs(dx) < 0.2f ? 0.0f : (dx > 0 ? 1.0f : -1.0f);
      if (inAir_->move == BotNavGraph::Move::JumpBlink && !blinked_ && v.y < 7.0f) {
        Press("Blink");
        blinked_ = true;
      }
    } else if (resting_ > 6) {
      // Walk off it, one way (a goal right below would have it turn on the spot), back the other
      // way when that is blocked.
      if (offDir_ == 0) {
        const float dx = goal.x - feet.x;
        offDir_ =
            std::fabs(dx) > 1 ? (dx > 0 ? 1.0f : -1.0f) : (engine().random().Range(0, 2) ? 1.0f : -1.0f);
      } else if (std::fabs(v.x) < 0.5f && axis_ == offDir_) {
        offDir_ = -offDir_;
      }
      axis_ = offDir_;
    }
    return;
  }
  inAir_.reset();
  blinked_ = false;
  resting_ = 0;
  offDir_ = 0;
  const auto mine = graph_.SurfaceAt(feet);
  const auto wanted = graph_.SurfaceBelow({goal.x, goal.y + 0.3f});
  float aimX = goal.x;
  if (!mine) {
    // On no floor of the graph (a trap's stretch, say): off it to the nearest one at this height.
    if (auto near = graph_.SurfaceNear(feet)) {
      const BotNavGraph::Surface& s = graph_.surfaces()[static_cast<size_t>(*near)];
      aimX = std::clamp(feet.x, s.x0 + kSafe, std::max(s.x0 + kSafe, s.x1 - kSafe));
      slack = 0.15f;
    }
  }
  if (mine && (!wanted || *mine != *wanted)) {
    // No way there: as near as this surface goes, never off its end into what lies below.
    const BotNavGraph::Surface& s = graph_.surfaces()[static_cast<size_t>(*mine)];
    aimX = std::clamp(goal.x, s.x0 + kSafe, std::max(s.x0 + kSafe, s.x1 - kSafe));
  }
  if (mine && wanted && *mine != *wanted) {
    if (auto link = graph_.NextLink(*mine, feet.x, *wanted)) {
      aimX = link->takeoffX;
      if (std::fabs(feet.x - link->takeoffX) < kArrive) {
        if (link->move == BotNavGraph::Move::Drop) {
          // Onto a narrow ledge: steered in the fall as a jump is, or the run carries it past.
          aimX = link->landX;
          const BotNavGraph::Surface& to = graph_.surfaces()[static_cast<size_t>(link->to)];
          const bool right = link->landX > link->takeoffX;
          if ((right ? to.x1 - link->landX : link->landX - to.x0) < 2.5f) inAir_ = link;
        } else {
          Press("Jump");
          inAir_ = link;
          axis_ = 0;
          return;
        }
      }
      slack = 0.15f;
    }
  }
  const float dx = aimX - feet.x;
  axis_ = std::fabs(dx) < slack ? 0.0f : (dx > 0 ? 1.0f : -1.0f);
  // Walking into something (a crate, a step): hop.
  const double t = engine().time().time;
  if (axis_ != 0 && std::fabs(v.x) < 0.5f) {
    if (stuckSince_ < 0) stuckSince_ = t;
    if (t - stuckSince_ > 0.4) {
      Press("Jump");
      stuckSince_ = -1;
    }
  } else {
    stuckSince_ = -1;
  }
}

void BotController::Roam(const PlayerController& me, double t, double forSeconds) {
  // Somewhere else on a surface it has a way to (a pick-up there first), never into thin air.
  const auto& all = graph_.surfaces();
  if (all.empty()) return;
  std::vector<Vec2> spots;
  for (Supply* s : engine().FindObjectsOfType<Supply>())
    if (Vec2 p = s->transform().position().xy(); Reachable(me, p)) spots.push_back(p);
  for (const auto& s : all) {
    Vec2 p{engine().random().Range(s.x0 + kSafe, std::max(s.x0 + kSafe, s.x1 - kSafe)), s.top};
    if (Reachable(me, {p.x, p.y + 0.1f})) spots.push_back(p);
  }
  if (spots.empty()) return;
  wanderTo_ = spots[static_cast<size_t>(engine().random().Range(0, static_cast<int>(spots.size())))];
  wanderUntil_ = t + forSeconds;
}

void BotController::Plan() {
  if (arsenal_.empty()) return;
  plan_ = static_cast<size_t>(engine().random().Range(0, static_cast<int>(arsenal_.size())));
}

float BotController::Keep() const {
  if (arsenal_.empty()) return 3;
  const BotSkill& s = arsenal_[plan_];
  if (s.melee) return std::max(0.5f, s.reach - 0.3f);
  return std::clamp(2.5f + Tune().aimSlack * 2, 1.5f, s.reach * 0.6f);
}

bool BotController::Fight(PlayerController& me, const PlayerController& target, bool think) {
  if (arsenal_.empty() || me.CurrentBullets <= 0 || !me.m_IsGrounded) return false;
  const Vec2 d = target.transform().position().xy() - me.transform().position().xy();
  const float dist = std::fabs(d.x);
  // A hit box reaches a little past its end into the target's body.
  auto reaches = [&](const BotSkill& s) {
    return dist <= s.reach + 0.25f && std::fabs(d.y) < (s.melee ? 0.9f : kSameHeight);
  };
  if (!reaches(arsenal_[plan_])) return false;
  axis_ = 0;
  const float toward = d.x > 0 ? 1.0f : -1.0f;
  if (me.facingRight != (d.x > 0)) {
    // A step toward it turns the body; pressed against it the step goes nowhere, so first a step
    // back.
    if (dist < 0.75f && backOff_ == 0) backOff_ = 4;
    axis_ = backOff_ > 0 ? -toward : toward;
    if (backOff_ > 0) --backOff_;
    return true;
  }
  backOff_ = 0;
  if (!think || engine().time().time <= me.NextFire) return true;
  if (engine().random().Range(0.0f, 1.0f) > Tune().fireChance) return true;
  // Any skill that reaches from here will do; the planned one does.
  std::vector<size_t> ready;
  for (size_t i = 0; i < arsenal_.size(); ++i)
    if (reaches(arsenal_[i])) ready.push_back(i);
  const size_t pick = ready[static_cast<size_t>(engine().random().Range(0, static_cast<int>(ready.size())))];
  Press("F" + std::to_string(arsenal_[pick].number));
  fired_ = true;
  Plan();
  return true;
}

void BotController::Think(PlayerController& me) {
  down_.clear();
  if (!built_) {
    graph_ = BotNavGraph::Build(engine(), BotReachOf(engine(), me));
    built_ = true;
  }
  if (me.isDead) {
    axis_ = 0;
    return;
  }
  const Vec2 pos = me.transform().position().xy();
  const Vec2 feet{pos.x, pos.y - feetBelow_};
  const Tuning tune = Tune();
  const double t = engine().time().time;
  const bool think = t >= nextThink_;
  // Reactions vary, so two bots of a level do not act in the same frames.
  if (think) nextThink_ = t + tune.thinkEvery * engine().random().Range(0.6f, 1.4f);

  if (goal_) {
    Steer(me, feet, *goal_, 0.15f);
    return;
  }
  // No headway for a while: wander somewhere else for a moment.
  if (t >= nextProgressCheck_) {
    const bool still = std::fabs(pos.x - lastPos_.x) + std::fabs(pos.y - lastPos_.y) < 0.5f;
    if (still && !fired_ && me.CurrentBullets > 0 && target_) Roam(me, t);
    fired_ = false;
    lastPos_ = pos;
    nextProgressCheck_ = t + 3;
  }
  if (t < wanderUntil_) {
    Steer(me, feet, wanderTo_, 0.5f);
    return;
  }
  // Looking around costs a pass over the scene: once per thinking tick.
  if (think) {
    ChooseTarget(me);
    crate_ = CrateWanted(me);
  }
  PlayerController* target = target_ ? target_->GetComponent<PlayerController>() : nullptr;
  if (target && target->isDead) target = nullptr;
  if (think && tune.dodge > 0 && me.m_IsGrounded && Incoming(me) &&
      engine().random().Range(0.0f, 1.0f) < tune.dodge) {
    Press("Jump");
    return;
  }
  if (crate_) {
    Steer(me, feet, *crate_, 0.15f);
    return;
  }
  if (me.CurrentBullets <= 0) {
    const float away = target ? pos.x - target->transform().position().x : 99;
    const bool safe = std::fabs(away) > 3 || !target || target->CurrentBullets <= 0;
    if (safe && me.m_IsGrounded) {
      axis_ = 0;
      if (t >= nextCharge_) {
        Press("Charge");
        nextCharge_ = t + kChargeEvery;
      }
      return;
    }
    if (!safe) {
      // Too close to charge in peace: back off first.
      Steer(me, feet, {pos.x + (away > 0 ? 5.0f : -5.0f), feet.y}, 0.5f);
      return;
    }
  }
  // Nobody this side of a gap: walk the surfaces it can reach instead of standing at the edge.
  if (!target) {
    axis_ = 0;
    return;
  }
  if ((think && !Reachable(me, target->transform().position().xy() - Vec2{0, feetBelow_}) &&
       !Fight(me, *target, false))) {
    Roam(me, t, 1.5);
    if (t < wanderUntil_)
      Steer(me, feet, wanderTo_, 0.5f);
    else
      axis_ = 0;
    return;
  }
  const Vec2 tp = target->transform().position().xy();
  const auto mine = graph_.SurfaceAt(feet);
  const auto theirs = graph_.SurfaceBelow({tp.x, tp.y - feetBelow_ + 0.3f});
  const bool apart = !mine || !theirs || *mine != *theirs;
  // Across a gap only a shot reaches.
  if (apart && think && !arsenal_.empty() && arsenal_[plan_].melee) {
    for (size_t i = 0; i < arsenal_.size(); ++i)
      if (!arsenal_[i].melee) plan_ = i;
  }
  if (Fight(me, *target, think)) return;
  // Up against it, walking on would only hop onto its head; with it on this head, standing still
  // lets it walk off.
  if (std::fabs(tp.x - pos.x) < 1 && tp.y - pos.y > -0.9f && tp.y - pos.y < 2.5f) {
    axis_ = 0;
    return;
  }
  // Level with the target: close in to the distance the planned skill wants, on the side taken.
  Vec2 goal{tp.x, tp.y - feetBelow_};
  float slack = 0.15f;
  if (std::fabs(tp.y - pos.y) < kSameHeight) {
    const float keep = Keep();
    goal.x = tp.x + (pos.x < tp.x ? -keep : keep);
    slack = std::min(1.0f, keep * 0.3f);
  }
  // Above, the way down is quicker than the climb; on a level apart, the one who joined later
  // goes. Wait for it a while, facing its side: two bots would otherwise chase each other past.
  const bool itComes = tp.y - pos.y > kSameHeight ||
                       (std::fabs(tp.y - pos.y) < kSameHeight && apart && me.m_Player < target->m_Player);
  if (!itComes) {
    waitSince_ = -1;
  } else if (me.m_IsGrounded) {
    if (waitSince_ < 0) waitSince_ = t;
    if (t - waitSince_ < kPatience) {
      axis_ = me.facingRight == (tp.x > pos.x) ? 0.0f : (tp.x > pos.x ? 1.0f : -1.0f);
      return;
    }
  }
  Steer(me, feet, goal, slack);
}

void BotController::Dump(DumpWriter& out) const {
  out.Set("level", static_cast<int>(level)).Set("surfaces", static_cast<int>(graph_.surfaces().size()));
}

}  // namespace bv
