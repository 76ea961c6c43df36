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

BotReach ReachOf(Engine& engine, const PlayerController& f) {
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

}  // namespace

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
      return {1, 2, 3, 4};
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
      return {0.08f, 0.9f, 0.3f, 0.5f};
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
  const bool hurt = me.CurrentHealth * 2 <= me.MaxHealth;
  const bool empty = me.CurrentBullets == 0;
  if (!hurt && !empty) return std::nullopt;
  const Vec2 at = me.transform().position().xy();
  std::optional<Vec2> best;
  float bestD = empty && !hurt ? 10.0f : 1e9f;  // ammo only when it is near: charging also refills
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
  const auto from = graph_.SurfaceBelow({at.x, at.y - feetBelow_ + 0.3f});
  const auto to = graph_.SurfaceBelow({p.x, p.y + 0.3f});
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
    if (std::fabs(pos.y - at.y) > 1.2f || std::fabs(dx) > 4.5f) continue;
    if (dx * v.x > 0.5f) return true;  // moving toward this fighter
  }
  return false;
}

void BotController::Steer(PlayerController& me, Vec2 feet, Vec2 goal, float slack) {
  const Vec2 v = me.m_Body ? me.m_Body->velocity() : Vec2{};
  if (!me.m_IsGrounded) {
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
    } else if (std::fabs(v.y) < 0.05f) {
      // Resting on something that is not ground (a barrel): walk off it, back the other way when
      // that is blocked too.
      const float toward = goal.x > feet.x ? 1.0f : -1.0f;
      axis_ = std::fabs(v.x) < 0.5f && axis_ == toward ? -toward
              : std::fabs(v.x) < 0.5f && axis_ != 0    ? axis_
                                                       : toward;
    }
    return;
  }
  inAir_.reset();
  blinked_ = false;
  const auto mine = graph_.SurfaceAt(feet);
  const auto wanted = graph_.SurfaceBelow({goal.x, goal.y + 0.3f});
  float aimX = goal.x;
  if (mine && wanted && *mine != *wanted) {
    if (auto link = graph_.NextLink(*mine, feet.x, *wanted)) {
      aimX = link->takeoffX;
      if (std::fabs(feet.x - link->takeoffX) < kArrive) {
        if (link->move == BotNavGraph::Move::Drop) {
          aimX = link->landX;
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

void BotController::Fight(PlayerController& me, const PlayerController* target) {
  if (!target || !me.m_IsGrounded) return;
  const Vec2 at = me.transform().position().xy();
  const Vec2 d = target->transform().position().xy() - at;
  if (std::fabs(d.y) > kSameHeight || std::fabs(d.x) > 14) return;
  if (me.CurrentBullets <= 0) return;
  const bool facing = me.facingRight == (d.x > 0);
  if (!facing) {
    turn_ = d.x > 0 ? 4 : -4;  // turn over a few frames, fire on a later tick
    return;
  }
  if (engine().time().time <= me.NextFire) return;
  if (engine().random().Range(0.0f, 1.0f) > Tune().fireChance) return;
  const int skill = skills[static_cast<size_t>(engine().random().Range(0, static_cast<int>(skills.size())))];
  Press("F" + std::to_string(skill));
}

void BotController::Think(PlayerController& me) {
  down_.clear();
  if (!built_) {
    graph_ = BotNavGraph::Build(engine(), ReachOf(engine(), me));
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
  if (think) nextThink_ = t + tune.thinkEvery;

  if (goal_) {
    Steer(me, feet, *goal_, 0.15f);
    return;
  }
  // No headway for a while: wander somewhere else for a moment.
  if (t >= nextProgressCheck_) {
    const bool still = std::fabs(pos.x - lastPos_.x) + std::fabs(pos.y - lastPos_.y) < 0.5f;
    if (still && axis_ != 0) wanderUntil_ = t + 2;
    if (still && axis_ != 0) wanderX_ = engine().random().Range(-18.0f, 18.0f);
    lastPos_ = pos;
    nextProgressCheck_ = t + 3;
  }
  if (t < wanderUntil_) {
    Steer(me, feet, {wanderX_, feet.y}, 0.5f);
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
    const bool safe = !target || std::fabs(target->transform().position().x - pos.x) > 3;
    if (safe && me.m_IsGrounded) {
      axis_ = 0;
      Press("Charge");
      return;
    }
  }
  if (!target) {
    axis_ = 0;
    return;
  }
  const Vec2 tp = target->transform().position().xy();
  // Level with the target: hold a firing distance on the side already taken.
  Vec2 goal{tp.x, tp.y - feetBelow_};
  float slack = 0.15f;
  if (std::fabs(tp.y - pos.y) < kSameHeight) {
    const float keep = 3.5f + tune.aimSlack * 2;
    goal.x = tp.x + (pos.x < tp.x ? -keep : keep);
    slack = 1.2f;
  }
  Steer(me, feet, goal, slack);
  if (think) Fight(me, target);
  if (turn_ != 0) {
    axis_ = turn_ > 0 ? 1.0f : -1.0f;
    turn_ += turn_ > 0 ? -1 : 1;
  }
}

void BotController::Dump(DumpWriter& out) const {
  out.Set("level", static_cast<int>(level)).Set("surfaces", static_cast<int>(graph_.surfaces().size()));
}

}  // namespace bv
