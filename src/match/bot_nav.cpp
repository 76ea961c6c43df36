/*
 * Turns the level's box colliders into flat walkable surfaces and the moves between them, then
 * answers which surface a point belongs to and which move comes first on the cheapest way to
 * another. Build gathers the box tops and cuts away covered stretches, FromSurfaces cuts out the
 * hazards, and Connect adds the links. Links and routes name surfaces by index, so the surfaces
 * must be final before Connect runs. The queries change nothing in the graph.
 */
#include "match/bot_nav.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "level/ranjau.h"
#include "platform/physics/physics.h"

namespace bv {

namespace {

constexpr float kEdge = 0.45f;     // how far inside a surface's end a fighter stands safely
constexpr float kClear = 0.7f;     // how far outside a surface above a jump starts
constexpr float kJumpCost = 1.5f;  // in units of walking distance
constexpr float kBlinkCost = 3;

// Horizontal distance between the two, 0 when they touch or overlap in x, whatever their heights.
float Gap(const BotNavGraph::Surface& a, const BotNavGraph::Surface& b) {
  return std::max({0.0f, b.x0 - a.x1, a.x0 - b.x1});
}

constexpr float kMinWidth = 0.8f;
constexpr float kHazardMargin = 0.35f;  // kept between the feet and a trap's area

BotNavGraph::Area AreaOf(const Collider2D& c) {
  const GameObject& go = c.gameObject();
  Vec3 p = go.transform().position();
  Vec3 s = go.transform().lossyScale();
  Vec2 half{0.5f, 0.5f}, off = c.offset;
  // Boxes and circles are measured with their scale; another kind of collider counts as one unit
  // square.
  if (auto* box = dynamic_cast<const BoxCollider2D*>(&c))
    half = {std::fabs(box->size.x * s.x) / 2, std::fabs(box->size.y * s.y) / 2};
  else if (auto* circle = dynamic_cast<const CircleCollider2D*>(&c))
    half = {circle->radius * std::fabs(s.x), circle->radius * std::fabs(s.y)};
  const float cx = p.x + off.x * s.x, cy = p.y + off.y * s.y;
  return {cx - half.x, cy - half.y, cx + half.x, cy + half.y};
}

// What cuts the floor: a spring trap's whole area and every "Ranjau..." part in the level.
std::vector<BotNavGraph::Area> Hazards(Engine& engine) {
  std::vector<BotNavGraph::Area> out;
  for (ranjau* trap : engine.FindObjectsOfType<ranjau>())
    if (auto* box = trap->GetComponent<BoxCollider2D>()) out.push_back(AreaOf(*box));
  // A trap found by both loops is listed twice, which does no harm: the second cut finds nothing
  // left to remove.
  for (Collider2D* c : engine.FindObjectsOfType<Collider2D>())
    if (c->gameObject().tag.starts_with("Ranjau")) out.push_back(AreaOf(*c));
  return out;
}

// A surface less the stretches a hazard lies on (or hangs just above).
void Cut(const BotNavGraph::Surface& s, const std::vector<BotNavGraph::Area>& hazards,
         std::vector<BotNavGraph::Surface>& out, bool byHeight = true) {
  std::vector<BotNavGraph::Surface> pieces{s};
  for (const BotNavGraph::Area& h : hazards) {
    // With byHeight, only a hazard between 0.4 below the top and 1.6 above it cuts the floor.
    if (byHeight && (h.y0 > s.top + 1.6f || h.y1 < s.top - 0.4f)) continue;
    const float a = h.x0 - kHazardMargin, b = h.x1 + kHazardMargin;
    std::vector<BotNavGraph::Surface> next;
    for (const BotNavGraph::Surface& p : pieces) {
      // A surface 0..10 with a hazard at 4..5 becomes 0..3.65 and 5.35..10. With the hazard at
      // 0.5..1 the left stub is only 0.15 wide, under kMinWidth, and is dropped.
      if (b <= p.x0 || a >= p.x1) {
        next.push_back(p);
        continue;
      }
      if (a - p.x0 >= kMinWidth) next.push_back({p.x0, a, p.top});
      if (p.x1 - b >= kMinWidth) next.push_back({b, p.x1, p.top});
    }
    pieces = std::move(next);
  }
  out.insert(out.end(), pieces.begin(), pieces.end());
}

float Clamp(float x, const BotNavGraph::Surface& s) {
  // On a surface narrower than twice kEdge the bounds would cross, which std::clamp does not
  // allow; the max makes them equal instead.
  return std::clamp(x, s.x0 + kEdge, std::max(s.x0 + kEdge, s.x1 - kEdge));
}

}  // namespace

// Distance run before the jump comes down to the given height: the later root of the arc, times
// the run speed. With jumpSpeed 10, gravity 20 and runSpeed 5, a rise of 0 takes 1 s and gives 5;
// a rise of 3 makes d negative, out of reach, and gives 0.
float BotReach::Across(float rise) const {
  const float d = jumpSpeed * jumpSpeed - 2 * gravity * rise;
  if (d < 0 || gravity <= 0) return 0;
  return runSpeed * (jumpSpeed + std::sqrt(d)) / gravity;
}

BotNavGraph BotNavGraph::Build(Engine& engine, const BotReach& reach, bool plain) {
  std::vector<Surface> found;
  std::vector<Area> solids;
  const int ground = engine.content().LayerIndex("Ground");
  const int platform = engine.content().LayerIndex("Platform");
  for (BoxCollider2D* box : engine.FindObjectsOfType<BoxCollider2D>()) {
    const GameObject& go = box->gameObject();
    if (box->isTrigger || !box->enabled() || go.CompareTag("MovingPlatform")) continue;
    if (plain && go.CompareTag("Wall")) continue;
    if (go.layer != ground && go.layer != platform) continue;
    // A box on a non-kinematic body can be moved by the physics, so its place now says nothing
    // lasting about the floor.
    if (Rigidbody2D* body = box->attachedRigidbody(); body && !body->isKinematic()) continue;
    Vec3 p = go.transform().position();
    Vec3 s = go.transform().lossyScale();
    float w = std::fabs(box->size.x * s.x), h = std::fabs(box->size.y * s.y);
    float cx = p.x + box->offset.x * s.x, cy = p.y + box->offset.y * s.y;
    // Recorded before the width test: a thin wall is no floor itself but still covers the floor it
    // stands on.
    solids.push_back({cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2});
    if (w < kMinWidth) continue;
    found.push_back({cx - w / 2, cx + w / 2, cy + h / 2});
  }
  if (plain) return FromSurfaces(std::move(found), reach);
  // A top inside another solid (a street under the houses) is no floor either.
  std::vector<Surface> open;
  for (const Surface& s : found) {
    // Cut widens each area by kHazardMargin, so solids go in narrowed by as much: one at 4..6 is
    // passed as 4.35..5.65 and removes exactly 4..6. Their heights are tested here and passed as
    // 0, hence byHeight false. A surface's own box ends at its top, not above it, and so never
    // covers it.
    std::vector<Area> over;
    for (const Area& a : solids)
      if (a.y0 < s.top + 0.2f && a.y1 > s.top + 0.1f)
        over.push_back({a.x0 + kHazardMargin, 0, a.x1 - kHazardMargin, 0});
    Cut(s, over, open, false);
  }
  return FromSurfaces(std::move(open), reach, Hazards(engine), true);
}

BotNavGraph BotNavGraph::FromSurfaces(std::vector<Surface> surfaces, const BotReach& reach,
                                      const std::vector<Area>& hazards, bool careful) {
  BotNavGraph g;
  for (const Surface& s : surfaces) Cut(s, hazards, g.surfaces_);
  g.Connect(reach, careful);
  return g;
}

void BotNavGraph::Connect(const BotReach& reach, bool careful) {
  // Only part of the blink distance is counted on, less of it when careful.
  const float blink = reach.blink * (careful ? 0.75f : 0.95f);
  const int n = static_cast<int>(surfaces_.size());
  for (int i = 0; i < n; ++i) {
    const Surface& a = surfaces_[static_cast<size_t>(i)];
    for (int j = 0; j < n; ++j) {
      if (i == j) continue;
      const Surface& b = surfaces_[static_cast<size_t>(j)];
      const float rise = b.top - a.top;
      const float gap = Gap(a, b);
      // Compares the centres, both doubled.
      const bool bIsRight = b.x0 + b.x1 > a.x0 + a.x1;
      if (rise > 0.3f) {
        if (rise > reach.Rise() - 0.15f) continue;
        float takeoff, land;
        if (gap > 0) {
          takeoff = bIsRight ? a.x1 - kEdge : a.x0 + kEdge;
          land = bIsRight ? b.x0 + 0.5f : b.x1 - 0.5f;
        } else {
          // Under the higher surface: step out from beneath it first, on the side with room.
          const float left = b.x0 - kClear, right = b.x1 + kClear;
          // With b at 4..8 over a at 0..20, the take-offs 3.3 and 8.7 both fit; the right side has
          // more room (12 against 4), so the jump starts at 8.7 and aims back to 7.
          const bool leftFits = left > a.x0 + kEdge, rightFits = right < a.x1 - kEdge;
          if (!leftFits && !rightFits) continue;
          const bool useLeft = leftFits && (!rightFits || (b.x0 - a.x0) > (a.x1 - b.x1));
          takeoff = useLeft ? left : right;
          land = useLeft ? b.x0 + 1.0f : b.x1 - 1.0f;
        }
        land = Clamp(land, b);
        const float across = std::fabs(land - takeoff);
        // Kept short on purpose: the arc is worked out for 0.1 more height and only 85% of its
        // distance is used. A blink adds to that room.
        const float room = reach.Across(rise + 0.1f) * 0.85f;
        if (across <= room)
          links_.push_back({i, j, Move::Jump, takeoff, land});
        else if (across <= room + blink)
          links_.push_back({i, j, Move::JumpBlink, takeoff, land});
      } else if (rise < -0.3f) {
        // Off the end of the higher surface onto the lower one.
        for (bool right : {false, true}) {
          // With a ending at 10 and b at 8..20, exit is 10.6 and land 11. If b starts at 11
          // instead, land is 12, a full unit inside its edge.
          const float exit = right ? a.x1 + 0.6f : a.x0 - 0.6f;
          const float land = right ? std::max(exit + 0.4f, b.x0 + 1.0f) : std::min(exit - 0.4f, b.x1 - 1.0f);
          if (land < b.x0 || land > b.x1) continue;
          // A walk off the end crosses only what the fall leaves time for.
          const float fall = reach.gravity > 0 ? std::sqrt(-2 * rise / reach.gravity) : 0;
          // The half unit is spare. Falling 2 at gravity 20 takes about 0.45 s; at runSpeed 5 the
          // careful limit is about 1.34, so a gap up to about 0.84 passes this test.
          const float cross = std::max(0.0f, right ? b.x0 - a.x1 : a.x0 - b.x1) + 0.5f;
          if (careful ? cross > reach.runSpeed * fall * 0.6f || std::fabs(land - exit) > reach.runSpeed * fall
                      : std::fabs(land - exit) > reach.runSpeed * 0.4f * std::sqrt(-rise))
            continue;
          links_.push_back({i, j, Move::Drop, right ? a.x1 - 0.1f : a.x0 + 0.1f, land});
        }
      } else if (gap > 0 && gap < reach.Across(0) * 0.7f + (careful ? reach.blink * 0.6f : 0)) {
        // Over a gap or a trap at one height; a long one with a blink at the top of the arc.
        const bool plain = gap < reach.Across(0) * 0.7f;
        links_.push_back({i, j, plain ? Move::Jump : Move::JumpBlink, bIsRight ? a.x1 - kEdge : a.x0 + kEdge,
                          bIsRight ? Clamp(b.x0 + 1.0f, b) : Clamp(b.x1 - 1.0f, b)});
      }
    }
  }
}

std::optional<int> BotNavGraph::SurfaceAt(Vec2 feet, float above) const {
  std::optional<int> best;
  float bestDy = std::numeric_limits<float>::max();
  for (size_t i = 0; i < surfaces_.size(); ++i) {
    const Surface& s = surfaces_[i];
    if (feet.x < s.x0 - 0.3f || feet.x > s.x1 + 0.3f) continue;
    const float dy = feet.y - s.top;
    if (dy < -0.3f || dy > above) continue;
    if (dy < bestDy) bestDy = dy, best = static_cast<int>(i);
  }
  return best;
}

// When the feet are on nothing, takes the surface nearest in x among those within 0.5 of their
// height and closer than reach.
std::optional<int> BotNavGraph::SurfaceNear(Vec2 feet, float reach) const {
  if (auto on = SurfaceAt(feet)) return on;
  std::optional<int> best;
  float bestDx = reach;
  for (size_t i = 0; i < surfaces_.size(); ++i) {
    const Surface& s = surfaces_[i];
    if (std::fabs(feet.y - s.top) > 0.5f) continue;
    const float dx = std::max(s.x0 - feet.x, feet.x - s.x1);
    if (dx < bestDx) bestDx = dx, best = static_cast<int>(i);
  }
  return best;
}

std::optional<int> BotNavGraph::SurfaceBelow(Vec2 p) const {
  return SurfaceAt(p, std::numeric_limits<float>::max());
}

std::optional<BotNavGraph::Link> BotNavGraph::NextLink(int from, float x, int to) const {
  const size_t n = surfaces_.size();
  // No link for from == to either, so callers must test for the same surface before reading null
  // as "no way".
  if (from < 0 || to < 0 || static_cast<size_t>(from) >= n || static_cast<size_t>(to) >= n || from == to)
    return std::nullopt;
  const int li = RoutesFrom(from, x, {}, to).firstLink[static_cast<size_t>(to)];
  if (li < 0) return std::nullopt;
  return links_[static_cast<size_t>(li)];
}

// Unreached surfaces keep the largest float as cost and -1 as first link; the start has cost 0 and
// also -1. When "to" names a surface the search stops there, and costs of others may not be final.
BotNavGraph::Routes BotNavGraph::RoutesFrom(int from, float x, const std::function<bool(const Link&)>& usable,
                                            int to) const {
  const size_t n = surfaces_.size();
  Routes r{std::vector<float>(n, std::numeric_limits<float>::max()), std::vector<int>(n, -1)};
  if (from < 0 || static_cast<size_t>(from) >= n) return r;
  // Dijkstra over (surface, x where the fighter arrives); few surfaces, so a plain queue.
  std::vector<float> at(n, 0);
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  r.cost[static_cast<size_t>(from)] = 0;
  at[static_cast<size_t>(from)] = x;
  open.push({0, from});
  while (!open.empty()) {
    auto [c, s] = open.top();
    open.pop();
    // A surface is queued again when a cheaper way turns up; its older, dearer entries are skipped
    // here.
    if (c > r.cost[static_cast<size_t>(s)]) continue;
    if (s == to) break;
    for (size_t li = 0; li < links_.size(); ++li) {
      const Link& l = links_[li];
      if (l.from != s || (usable && !usable(l))) continue;
      // Walk to the take-off, then the move's own width, then its fixed cost. Arriving at 2 for a
      // jump from 5 to 7 costs 3 + 2 + 1.5 = 6.5.
      float step = std::fabs(at[static_cast<size_t>(s)] - l.takeoffX) + std::fabs(l.landX - l.takeoffX);
      step += l.move == Move::JumpBlink ? kBlinkCost : l.move == Move::Jump ? kJumpCost : 0.5f;
      const size_t t = static_cast<size_t>(l.to);
      if (c + step < r.cost[t]) {
        r.cost[t] = c + step;
        at[t] = l.landX;
        // A link out of the start is itself the first one; further on, the first link is inherited
        // from the surface before, so no path has to be traced back.
        r.firstLink[t] = s == from ? static_cast<int>(li) : r.firstLink[static_cast<size_t>(s)];
        open.push({r.cost[t], l.to});
      }
    }
  }
  return r;
}

}  // namespace bv
