#include "level_runner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <queue>
#include <sstream>

#include "level/bullet.h"
#include "level/platform_mover.h"
#include "level/ranjau.h"
#include "level/reveal_area.h"
#include "match/bot_controller.h"
#include "match/ui_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/screen.h"
#include "platform/services/house_ads.h"
#include "platform/services/services.h"
#include "player/player_controller.h"

namespace bv::test {

namespace {

constexpr float kEdge = 0.45f;      // how far inside a surface's end the fighter stands
constexpr float kRide = 1.6f;       // a moving platform is boarded on the move only this close
constexpr float kBoard = 3.0f;      // or, while it rests, this close
constexpr float kBoardRise = 3.5f;  // and this far up
constexpr float kFeet = 0.9f;       // from the fighter's centre to its feet
constexpr float kLook = 0.9f;       // how far ahead a trap is hopped over
constexpr float kCovered = 0.6f;    // a surface this much under traps is not walked on

struct Box {
  float x0, x1, y0, y1;
};

Box BoxOf(const BoxCollider2D& box) {
  const Transform& t = box.gameObject().transform();
  const Vec3 p = t.position(), s = t.lossyScale();
  const float w = std::fabs(box.size.x * s.x), h = std::fabs(box.size.y * s.y);
  const float cx = p.x + box.offset.x * s.x, cy = p.y + box.offset.y * s.y;
  return {cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2};
}

float Gap(const BotNavGraph::Surface& a, const BotNavGraph::Surface& b) {
  return std::max({0.0f, b.x0 - a.x1, a.x0 - b.x1});
}

float Sign(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

}  // namespace

std::vector<LevelRunner::Area> LevelRunner::Traps() const {
  std::vector<Area> out;
  auto add = [&](const BoxCollider2D* box) {
    if (!box || !box->isTrigger || !box->enabled()) return;
    const Box b = BoxOf(*box);
    out.push_back({b.x0, b.x1, b.y0, b.y1});
  };
  for (ranjau* trap : e_.FindObjectsOfType<ranjau>()) add(trap->GetComponent<BoxCollider2D>());
  for (GameObject* deadly : e_.FindGameObjectsWithTag("Ranjau")) add(deadly->GetComponent<BoxCollider2D>());
  return out;
}

LevelRunner::Level LevelRunner::Survey(const BotReach& reach) {
  std::vector<BotNavGraph::Surface> found = BotNavGraph::Build(e_, reach, true).surfaces();
  std::vector<GameObject*> movers(found.size(), nullptr);
  for (GameObject* go : e_.FindGameObjectsWithTag("MovingPlatform")) {
    const auto* box = go->GetComponent<BoxCollider2D>();
    if (!box || box->isTrigger) continue;
    const Box b = BoxOf(*box);
    found.push_back({b.x0, b.x1, b.y1});
    movers.push_back(go);
  }
  // A hidden ledge shows its hint: the fighter heads for it and it shows as the fighter comes near.
  for (scriptutkmenampakan* area : e_.FindObjectsOfType<scriptutkmenampakan>()) {
    if (!area->inilah || area->inilah->activeSelf()) continue;
    for (BoxCollider2D* box : area->inilah->GetComponentsInChildren<BoxCollider2D>(true)) {
      if (box->isTrigger) continue;
      const Box b = BoxOf(*box);
      found.push_back({b.x0, b.x1, b.y1});
      movers.push_back(nullptr);
    }
  }
  std::map<GameObject*, Vec2> seen;
  for (GameObject* go : movers)
    if (go) seen[go] = go->transform().position().xy();
  // Ground under spikes, saws or lava is no place to walk to.
  const std::vector<Area> traps = Traps();
  Level lv;
  std::vector<BotNavGraph::Surface> kept;
  for (size_t i = 0; i < found.size(); ++i) {
    const auto& s = found[i];
    std::vector<std::pair<float, float>> spans;
    for (const Area& a : traps)
      if (a.y1 > s.top - 0.2f && a.y0 < s.top + 1.0f && a.x1 > s.x0 && a.x0 < s.x1)
        spans.push_back({std::max(a.x0, s.x0), std::min(a.x1, s.x1)});
    std::sort(spans.begin(), spans.end());
    float covered = 0, end = s.x0;
    for (auto [a, b] : spans) {
      a = std::max(a, end);
      if (b > a) covered += b - a, end = b;
    }
    if (covered >= kCovered * (s.x1 - s.x0)) continue;
    kept.push_back(s);
    lv.movers.push_back(movers[i]);
    auto last = moverAt_.find(movers[i]);
    lv.resting.push_back(movers[i] && last != moverAt_.end() &&
                         std::fabs(last->second.x - seen[movers[i]].x) +
                                 std::fabs(last->second.y - seen[movers[i]].y) <
                             1e-4f);
  }
  moverAt_ = std::move(seen);
  // The same surfaces with each moving platform spread over its whole way: where it will come.
  std::vector<BotNavGraph::Surface> ways = kept;
  for (size_t i = 0; i < ways.size(); ++i) {
    GameObject* go = lv.movers[i];
    Transform* root = go ? go->transform().parent() : nullptr;
    auto* mover = root ? root->gameObject().GetComponent<PlatformMover>() : nullptr;
    if (!mover) continue;
    const float half = (ways[i].x1 - ways[i].x0) / 2, up = ways[i].top - go->transform().position().y;
    for (const auto& point : mover->myWaypoints) {
      if (!point) continue;
      const Vec3 at = point->transform().position();
      ways[i].x0 = std::min(ways[i].x0, at.x - half);
      ways[i].x1 = std::max(ways[i].x1, at.x + half);
      ways[i].top = std::min(ways[i].top, at.y + up);
    }
  }
  lv.ways = BotNavGraph::FromSurfaces(std::move(ways), reach);
  lv.graph = BotNavGraph::FromSurfaces(std::move(kept), reach);
  return lv;
}

bool LevelRunner::Usable(const Level& lv, const BotNavGraph::Link& l) {
  const size_t to = static_cast<size_t>(l.to);
  const auto& a = lv.graph.surfaces()[static_cast<size_t>(l.from)];
  const auto& b = lv.graph.surfaces()[to];
  if (!lv.movers[to]) return true;  // off a platform the fighter moves in the world as anywhere
  const float gap = Gap(a, b), rise = b.top - a.top;
  // Onto a moving platform only when it is right there, or resting near.
  return (gap <= kRide && std::fabs(rise) <= 1.0f) || (lv.resting[to] && gap <= kBoard && rise <= kBoardRise);
}

bool LevelRunner::UsableWay(const Level& lv, const BotNavGraph::Link& l) {
  const size_t to = static_cast<size_t>(l.to);
  if (!lv.movers[to]) return true;
  const auto& a = lv.ways.surfaces()[static_cast<size_t>(l.from)];
  const auto& b = lv.ways.surfaces()[to];
  return Gap(a, b) <= kBoard && b.top - a.top <= kBoardRise;
}

float LevelRunner::ClearOfTraps(const Level& lv, const BotNavGraph::Link& l) const {
  const auto& b = lv.graph.surfaces()[static_cast<size_t>(l.to)];
  float land = l.landX;
  for (const Area& a : Traps()) {
    if (a.y1 < b.top - 0.2f || a.y0 > b.top + 1.0f || land < a.x0 - 0.5f || land > a.x1 + 0.5f) continue;
    // Short of the trap when the surface has room there, else past it.
    const bool fromLeft = l.takeoffX < land;
    const float nearSide = fromLeft ? a.x0 - 0.6f : a.x1 + 0.6f,
                farSide = fromLeft ? a.x1 + 1.0f : a.x0 - 1.0f;
    land = nearSide > b.x0 + 0.3f && nearSide < b.x1 - 0.3f ? nearSide : farSide;
  }
  return land;
}

std::optional<BotNavGraph::Link> LevelRunner::Route(const Level& lv, int from, float x, Vec2 goal,
                                                    int& towards, float& waitX) const {
  const auto& surfaces = lv.graph.surfaces();
  const size_t n = surfaces.size();
  const auto routes = lv.graph.RoutesFrom(from, x, [&](const BotNavGraph::Link& l) { return Usable(lv, l); });
  const std::vector<float>& cost = routes.cost;
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  const auto& links = lv.graph.links();
  const auto goalSurface = lv.graph.SurfaceBelow({goal.x, goal.y + 0.3f});
  towards = from;
  waitX = goal.x;
  if (goalSurface && cost[static_cast<size_t>(*goalSurface)] < std::numeric_limits<float>::max()) {
    towards = *goalSurface;
  } else {
    // How far each surface is from the goal were every ferry where the fighter needs it: the surface
    // reachable now that is nearest the goal that way is where to go and wait.
    std::vector<float> left(n, std::numeric_limits<float>::max());
    std::vector<int> next(n, -1);
    if (goalSurface) {
      left[static_cast<size_t>(*goalSurface)] = 0;
      open.push({0, *goalSurface});
    }
    const auto& ways = lv.ways.links();
    while (!open.empty()) {
      auto [c, s] = open.top();
      open.pop();
      if (c > left[static_cast<size_t>(s)]) continue;
      for (size_t li = 0; li < ways.size(); ++li) {
        const BotNavGraph::Link& l = ways[li];
        if (l.to != s || !UsableWay(lv, l)) continue;
        const float step = 2.0f + std::fabs(l.landX - l.takeoffX);
        const size_t f = static_cast<size_t>(l.from);
        if (c + step < left[f])
          left[f] = c + step, next[f] = static_cast<int>(li), open.push({left[f], l.from});
      }
    }
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0; i < n; ++i) {
      if (cost[i] == std::numeric_limits<float>::max() || left[i] == std::numeric_limits<float>::max())
        continue;
      const float d = left[i] + cost[i] * 0.01f;
      if (d < best) best = d, towards = static_cast<int>(i);
    }
    if (best == std::numeric_limits<float>::max()) {
      // No way at all: the nearest place to the goal the fighter can come back from.
      std::vector<bool> back(n, false);
      back[static_cast<size_t>(from)] = true;
      for (bool grew = true; grew;) {
        grew = false;
        for (const auto& l : ways)
          if (back[static_cast<size_t>(l.to)] && !back[static_cast<size_t>(l.from)] && UsableWay(lv, l))
            back[static_cast<size_t>(l.from)] = grew = true;
      }
      for (size_t i = 0; i < n; ++i) {
        if (cost[i] == std::numeric_limits<float>::max() || !back[i]) continue;
        const auto& sf = surfaces[i];
        const float dx = std::max({0.0f, sf.x0 - goal.x, goal.x - sf.x1});
        const float dy =
            goal.y >= sf.top - 0.3f ? std::max(0.0f, goal.y - sf.top - 0.3f) : (sf.top - goal.y) * 3;
        const float d = dx + dy + cost[i] * 0.01f;
        if (d < best) best = d, towards = static_cast<int>(i);
      }
    } else if (towards == from && next[static_cast<size_t>(from)] >= 0) {
      waitX = ways[static_cast<size_t>(next[static_cast<size_t>(from)])].takeoffX;
    }
  }
  if (towards == from) return std::nullopt;
  return links[static_cast<size_t>(routes.firstLink[static_cast<size_t>(towards)])];
}

void LevelRunner::Set(float axis, bool jump, bool blink, bool punch) {
  // A button held from the frame before would not go down again: let go for a frame first.
  if (jump && jumpDown_) jump = false;
  if (punch && punchDown_) punch = false;
  jumpDown_ = jump;
  punchDown_ = punch;
  Input& in = e_.input();
  in.SetAxis("Horizontal", axis);
  in.SetButton("Jump", jump);
  in.SetButton("Blink", blink);
  in.SetButton("F1", punch);
}

void LevelRunner::Press() {
  struct After {
    LevelRunner& r;
    ~After() { r.Remember(); }
  } after{*this};
  // The advertisement after a death: its Close button tapped once it lets itself be closed (the
  // Escape key would also open the pause menu under it).
  HouseAds* ads = Services::Of(e_).houseAds();
  const bool adUp = ads && ads->Overlay().visible;
  if (tapDown_ || (adUp && ads->Overlay().closable)) {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    const OverlayLayout l = LayoutOverlay(w, h);
    tapDown_ = !tapDown_;
    e_.input().SetPointer({l.closeX + l.closeW / 2, h - (l.closeY + l.closeH / 2)}, tapDown_);
  }
  if (adUp) return Set(0, false, false, false);
  GameObject* me = PlayerController::LocalPlayerInstance();
  PlayerController* pc = me ? me->GetComponent<PlayerController>() : nullptr;
  GameObject* finish = e_.FindWithTag("Finish");
  if (!pc || !finish) return Set(0, false, false, false);
  if (pc->isDead) {
    if (!dead_) ++deaths_, dead_ = true;
    air_.reset();
    hopUntil_ = -1;
    doing_ = "waiting to respawn";
    Set(0, false, false, false);
    UIManager* ui = UIManager::Instance();
    if (ui && ui->respawnButton && ui->respawnButton->interactable && ui->respawnPanel &&
        ui->respawnPanel->activeSelf())
      ui->respawnButton->Press();
    return;
  }
  dead_ = false;
  const double t = e_.time().time;
  const Vec2 pos = me->transform().position().xy();
  const Vec2 feet{pos.x, pos.y - kFeet};
  const Vec2 v = pc->m_Body ? pc->m_Body->velocity() : Vec2{};
  const Vec2 goal = finish->transform().position().xy();

  if (!pc->m_IsGrounded) {
    if (t < hopUntil_) return Set(hopAxis_, false, false, false);
    // Resting or rocking on an edge the feet do not count as ground: step off it, one way and then
    // the other.
    if (std::fabs(pos.x - perch_.x) + std::fabs(pos.y - perch_.y) > 0.3f) perch_ = pos, perchSince_ = t;
    if ((std::fabs(v.x) < 0.05f && std::fabs(v.y) < 0.05f) || t - perchSince_ > 1.0) {
      if (restSince_ < 0) restSince_ = t;
      if (t - restSince_ > 0.3) {
        doing_ = "stepping off an edge";
        return Set(std::fmod(t - restSince_, 2.0) < 1.0 ? Sign(goal.x - feet.x + 0.01f)
                                                        : -Sign(goal.x - feet.x + 0.01f),
                   false, false, false);
      }
    } else {
      restSince_ = -1;
    }
    if (!air_) return Set(0, false, false, false);
    // Aim for the landing spot; a platform that travels is followed.
    BotNavGraph::Surface to{air_->landX - 0.5f, air_->landX + 0.5f, feet.y};
    float land = air_->landX;
    if (airMover_) {
      if (auto* box = airMover_->GetComponent<BoxCollider2D>()) {
        const Box b = BoxOf(*box);
        to = {b.x0, b.x1, b.y1};
        land = (b.x0 + b.x1) / 2;
      }
    }
    const float off = std::max(to.x0 - feet.x, feet.x - to.x1);
    const bool underEdge = v.y > 0 && feet.y < to.top + 0.1f && off > -0.3f && off < 0.9f;
    const float dx = land - feet.x;
    const float axis = underEdge || std::fabs(dx) < 0.2f ? 0.0f : Sign(dx);
    bool blink = false;
    const bool far = air_->move == BotNavGraph::Move::JumpBlink || (stretch_ && std::fabs(dx) > 4.0f);
    if (far && !blinked_ && v.y < 7.0f) {
      blink = blinked_ = true;
      doing_ = "blinking";
    }
    return Set(axis, false, blink, false);
  }
  // Just pressed: the jump leaves the ground on a coming step.
  if (t < hopUntil_ - 0.35) return Set(hopAxis_, true, false, false);
  air_.reset();
  airMover_ = nullptr;
  blinked_ = false;
  hopUntil_ = -1;

  const Level lv = Survey(BotReachOf(e_, *pc));
  const auto mine = lv.graph.SurfaceAt(feet);
  float aimX = goal.x;
  doing_ = "walking to the finish";
  if (mine) {
    int towards = *mine;
    float waitX = goal.x;
    if (auto link = Route(lv, *mine, feet.x, goal, towards, waitX)) {
      // A take-off in a trap: jump from this side of it, and stretch the jump with a blink.
      bool stretch = false;
      if (link->move != BotNavGraph::Move::Drop) {
        const auto& from = lv.graph.surfaces()[static_cast<size_t>(link->from)];
        for (const Area& a : Traps())
          if (a.y1 > from.top - 0.2f && a.y0 < from.top + 1.0f && link->takeoffX > a.x0 - 0.4f &&
              link->takeoffX < a.x1 + 0.4f) {
            link->takeoffX = feet.x < (a.x0 + a.x1) / 2 ? a.x0 - 0.5f : a.x1 + 0.5f;
            stretch = true;
          }
      }
      aimX = link->takeoffX;
      doing_ = "walking to a take-off at x " + std::to_string(aimX);
      // At the take-off, or just run past it.
      const bool passed = std::fabs(link->takeoffX - lastTakeoff_) < 0.05f &&
                          (lastX_ - link->takeoffX) * (feet.x - link->takeoffX) < 0;
      lastTakeoff_ = link->takeoffX;
      if (std::fabs(feet.x - link->takeoffX) < 0.35f || passed) {
        air_ = link;
        stretch_ = stretch;
        air_->landX = ClearOfTraps(lv, *link);
        airMover_ = lv.movers[static_cast<size_t>(link->to)];
        if (link->move == BotNavGraph::Move::Drop) {
          aimX = air_->landX;
          doing_ = "stepping down";
        } else {
          doing_ = "jumping";
          return Set(0, true, false, false);
        }
      }
    } else {
      const auto& s = lv.graph.surfaces()[static_cast<size_t>(*mine)];
      aimX = std::clamp(waitX, s.x0 + kEdge, std::max(s.x0 + kEdge, s.x1 - kEdge));
      if (lv.movers[static_cast<size_t>(*mine)] || aimX != goal.x)
        doing_ = "waiting at x " + std::to_string(aimX);
    }
  }
  const float dx = aimX - feet.x;
  const float axis = std::fabs(dx) < 0.15f ? 0.0f : Sign(dx);
  if (axis == 0) {
    stuckSince_ = -1;
    headwaySince_ = -1;
    // Long at the end of the way with nothing coming: something in the way may give.
    if (waitSince_ < 0) waitSince_ = t;
    if (t - waitSince_ > 4 && !(mine && lv.movers[static_cast<size_t>(*mine)])) {
      doing_ = "punching at the end of the way";
      return Set(0, false, false, std::fmod(t - waitSince_, 1.0) < 0.5);
    }
    return Set(0, false, false, false);
  }
  waitSince_ = -1;
  // A trap between here and there: hop over it, carrying on only for the first part of the jump.
  for (const Area& a : Traps()) {
    if (a.y1 < feet.y - 0.2f || a.y0 > feet.y + 1.5f) continue;
    const float ahead = axis > 0 ? a.x0 - (feet.x + 0.3f) : (feet.x - 0.3f) - a.x1;
    const bool before = axis > 0 ? a.x0 < aimX : a.x1 > aimX;
    if (before && ahead >= 0 && ahead <= kLook) {
      hopUntil_ = t + 0.5;
      hopAxis_ = axis;
      doing_ = "hopping over a trap";
      return Set(axis, true, false, false);
    }
  }
  // A cannon ball coming: jump it.
  for (ProjectileBase* p : e_.FindObjectsOfType<ProjectileBase>()) {
    if (!p->m_Body || p->m_Owner == pc->m_Player) continue;
    const Vec2 at = p->transform().position().xy(), pv = p->m_Body->velocity();
    const float toward = (pos.x - at.x) * pv.x;
    if (std::fabs(at.y - pos.y) < 1.2f && std::fabs(pos.x - at.x) < 4.0f && toward > 0) {
      hopUntil_ = t + 0.6;
      hopAxis_ = axis;
      doing_ = "jumping a ball";
      return Set(axis, true, false, false);
    }
  }
  // Pressing against something: hop, and the next time punch it.
  bool jump = false, punch = false;
  if (std::fabs(pos.x - lastX_) < 0.01f) {
    if (stuckSince_ < 0) stuckSince_ = t;
    if (t - stuckSince_ > 0.4) {
      (++stuck_ % 2 ? punch : jump) = true;
      if (jump) hopUntil_ = t + 0.7, hopAxis_ = axis;
      doing_ = punch ? "punching what blocks the way" : "hopping onto what blocks the way";
      stuckSince_ = -1;
    }
  } else {
    stuckSince_ = -1;
  }
  // Walking and getting nowhere (pushing a crate, rocking on an edge): hop toward the aim.
  if (std::fabs(pos.x - headway_.x) + std::fabs(pos.y - headway_.y) > 0.5f || headwaySince_ < 0) {
    headway_ = pos;
    headwaySince_ = t;
  } else if (t - headwaySince_ > 2.5) {
    jump = true;
    hopUntil_ = t + 0.7, hopAxis_ = axis;
    doing_ = "hopping on for want of headway";
    headwaySince_ = -1;
  }
  Set(axis, jump, false, punch);
}

void LevelRunner::Remember() {
  if (GameObject* me = PlayerController::LocalPlayerInstance()) lastX_ = me->transform().position().x;
}

std::string LevelRunner::Where() const {
  std::ostringstream out;
  GameObject* me = PlayerController::LocalPlayerInstance();
  if (me) out << "at (" << me->transform().position().x << ", " << me->transform().position().y << ") ";
  out << doing_ << ", " << deaths_ << " deaths";
  return out.str();
}

}  // namespace bv::test
