/*
 * Turns a level map into flat geometry and searches it for places the fighter cannot get to. The
 * loader first makes a scene of the map; ShapeReader then walks its objects and fills one Shape
 * with solids, surfaces, hazards and points; Check reads that Shape, floods outward from the
 * surfaces under the spawn points and writes findings. The reading must be complete before the
 * search starts, because surfaces are known by their index in tops.
 */
#include "level/level_check.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/content.h"
#include "platform/core/engine.h"

namespace bv {

using nlohmann::json;

namespace {

struct Rect {
  double x0, y0, x1, y1;
  // The edges themselves are outside. A positive margin widens the box and a negative one shrinks
  // it: with -0.05 a point must be more than 0.05 deep to count.
  bool Contains(double x, double y, double margin = 0) const {
    return x > x0 - margin && x < x1 + margin && y > y0 - margin && y < y1 + margin;
  }
};

struct Top {
  std::string name;
  double x0, x1, y;
};

struct Spot {
  std::string name;
  double x, y;
};

struct Hazard {
  std::string name;
  Rect area;
};

// rides holds indexes into tops, so tops may grow but must not be reordered or thinned out once
// rides has entries.
struct Shape {
  std::vector<Rect> solids;
  std::vector<Top> tops;
  std::vector<std::pair<size_t, size_t>> rides;  // surfaces a moving platform links both ways
  std::vector<Spot> spawns, drops, targets;
  std::vector<Hazard> hazards;
  std::vector<Rect> deadly;    // instant death: a floor under one is no floor
  std::vector<Spot> standing;  // things that stand on a surface: their foot
  std::vector<Spot> placed;    // hazards and props that must not be buried in a solid
};

double At(const json& v, size_t i, double fallback) {
  return v.is_array() && v.size() > i && v[i].is_number() ? v[i].get<double>() : fallback;
}

// trigger picks the collider kind: -1 takes either, 0 a solid one, 1 a trigger. A component
// without isTrigger counts as solid.
const json* Component(const json& obj, std::string_view type, int trigger = -1) {
  if (!obj.contains("components") || !obj["components"].is_array()) return nullptr;
  for (auto& c : obj["components"]) {
    if (c.value("type", "") != type) continue;
    if (trigger >= 0 && c.value("isTrigger", false) != (trigger == 1)) continue;
    return &c;
  }
  return nullptr;
}

const json* Child(const json& obj, std::string_view name) {
  if (!obj.contains("children")) return nullptr;
  for (auto& c : obj["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

// The first object under obj that carries a component of `type`, with its offset from obj.
const json* Descendant(const json& obj, std::string_view type, double& dx, double& dy) {
  // Depth first. The child positions are summed on the way down, and dx and dy stay untouched when
  // nothing is found.
  if (!obj.contains("children")) return nullptr;
  for (auto& c : obj["children"]) {
    const json at = c.value("position", json());
    const double px = At(at, 0, 0), py = At(at, 1, 0);
    if (Component(c, type)) return dx += px, dy += py, &c;
    double ox = dx + px, oy = dy + py;
    if (const json* d = Descendant(c, type, ox, oy)) return dx = ox, dy = oy, d;
  }
  return nullptr;
}

std::string RefName(const json& ref) {
  return ref.is_object() && ref.contains("ref") && ref["ref"].is_string() ? ref["ref"].get<std::string>()
                                                                          : "";
}

class ShapeReader {
 public:
  ShapeReader(Engine& engine, Shape& shape) : engine_(engine), s_(shape) {}

  // An object without a template is a group: its name decides what its children's positions mean,
  // and children with a template are read as objects too.
  void Object(const json& o) {
    const std::string t = o.value("template", ""), n = o.value("name", t);
    const json pos = o.value("position", json::array({0, 0}));
    const double x = At(pos, 0, 0), y = At(pos, 1, 0);
    const json scale = o.value("scale", json::array({1, 1}));
    const double sx = At(scale, 0, 1), sy = At(scale, 1, 1);
    const json fields = o.value("fields", json::object());

    if (t.empty()) {
      if (!o.contains("children")) return;
      for (auto& c : o["children"]) {
        const json at = c.value("position", json());
        Spot spot{c.value("name", ""), At(at, 0, 0), At(at, 1, 0)};
        if (n == "SpawnPoints") s_.spawns.push_back(spot);
        if (n == "SupplyDrops") s_.drops.push_back(spot);
        if (n == "SkillPickups" || n == "PointPickups") s_.targets.push_back(spot);
        if (c.contains("template")) Object(c);
      }
      return;
    }
    if (t == "FinishLine") s_.targets.push_back({n, x, y + 0.5});
    const json* tmpl = TemplateJson(t);
    if (!tmpl) return;
    const std::string what = n + " (" + t + ")";
    const bool solid = kSolids.count(t) != 0;
    const bool stands = t == "FinishLine" || t == "Tree" || t == "BreakableWall" ||
                        Component(*tmpl, "ranjau") || Component(*tmpl, "cannon") ||
                        Component(*tmpl, "breakableobject");
    if (stands) s_.standing.push_back({what, x, y});
    // The point is taken 0.3 above the foot, clear of the floor line. Solid ones stay out, since
    // they would be found inside their own box.
    if (!solid && (stands || Component(*tmpl, "adforce") || Component(*tmpl, "luncurkan")))
      s_.placed.push_back({what, x, y + 0.3});

    if (solid) {
      if (const json* box = Component(*tmpl, "BoxCollider2D", 0)) {
        json size = box->value("size", json::array({1, 1}));
        if (fields.contains("BoxCollider2D") && fields["BoxCollider2D"].contains("size"))
          size = fields["BoxCollider2D"]["size"];
        const json off = box->value("offset", json::array({0, 0}));
        // abs keeps the size positive for a mirrored object, while the offset keeps its sign. A 4
        // by 1 box at (10, 3) scaled by (2, 1) without offset spans x 6 to 14 and has its top at
        // 3.5.
        const double w = At(size, 0, 1) * std::abs(sx), h = At(size, 1, 1) * std::abs(sy);
        const double cx = x + At(off, 0, 0) * sx, cy = y + At(off, 1, 0) * sy;
        s_.solids.push_back({cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2});
        if (t != "BreakableWall") s_.tops.push_back({n, cx - w / 2, cx + w / 2, cy + h / 2});
      }
    }
    if (const json* mover = Component(*tmpl, "PlatformMover")) Mover(n, *tmpl, *mover, x, y, sx, sy);
    if (Component(*tmpl, "scriptutkmenampakan")) {
      double dx = 0, dy = 0;
      if (const json* p = Descendant(*tmpl, "platformpolaeh", dx, dy))
        if (const json* box = Component(*p, "BoxCollider2D", 0)) {
          const double w = At(box->value("size", json()), 0, 1) * std::abs(sx);
          const double h = At(box->value("size", json()), 1, 0) * std::abs(sy);
          const double cx = x + dx * sx, cy = y + dy * sy;
          s_.tops.push_back({n, cx - w / 2, cx + w / 2, cy + h / 2});
        }
    }
    const bool trap = Component(*tmpl, "ranjau") != nullptr, cannon = Component(*tmpl, "cannon") != nullptr;
    const std::string tag = o.value("tag", tmpl->value("tag", ""));
    const bool strip = !trap && tag.starts_with("Ranjau");
    if (trap || cannon || strip) {
      if (const json* box = Component(*tmpl, "BoxCollider2D", 1)) {
        json size = box->value("size", json::array({1, 1})), off = box->value("offset", json::array({0, 0}));
        if (fields.contains("BoxCollider2D")) {
          size = fields["BoxCollider2D"].value("size", size);
          off = fields["BoxCollider2D"].value("offset", off);
        }
        const double w = At(size, 0, 1) * std::abs(sx), h = At(size, 1, 1) * std::abs(sy);
        const double cx = x + At(off, 0, 0) * sx, cy = y + At(off, 1, 0) * sy;
        // A cannon's trigger is already its range, so it gets no extra unit.
        const double m = cannon ? 0.0 : 1.0;
        const Rect area{cx - w / 2 - m, cy - h / 2 - m, cx + w / 2 + m, cy + h / 2 + m};
        s_.hazards.push_back({n + " (" + t + ")", area});
        // Takes the margin off again, so that just the box itself kills. A 6 by 1 strip centred on
        // (0, 0) is a hazard from x -4 to 4, but deadly from -3 to 3.
        if (tag == "Ranjau") s_.deadly.push_back({area.x0 + m, area.y0 + m, area.x1 - m, area.y1 - m});
      }
    }
    if (Component(*tmpl, "luncurkan"))
      s_.hazards.push_back({n + " (" + t + ")", {x - 1.2, -1e9, x + 1.2, y}});
  }

 private:
  void Mover(const std::string& n, const json& tmpl, const json& mover, double x, double y, double sx,
             double sy) {
    const json* deck = Child(tmpl, RefName(mover.value("platform", json())));
    const json* box = deck ? Component(*deck, "BoxCollider2D", 0) : nullptr;
    if (!box || !mover.contains("myWaypoints")) return;
    const double w = At(box->value("size", json()), 0, 1) * std::abs(sx);
    const double h = At(box->value("size", json()), 1, 0) * std::abs(sy);
    std::vector<std::pair<double, double>> points;
    for (auto& ref : mover["myWaypoints"])
      if (const json* p = Child(tmpl, RefName(ref)))
        points.push_back({x + At(p->value("position", json()), 0, 0) * sx,
                          y + At(p->value("position", json()), 1, 0) * sy});
    // The deck at every unit of its way, so what it passes under or over counts too.
    const size_t first = s_.tops.size();
    // The way is a closed loop: the modulo joins the last point to the first. Each leg leaves out
    // its end, which the next leg starts with, and has at least one step, so a lone point still
    // gives a surface. Points at x 0 and 2.5 give 3 steps each way, hence 6 surfaces.
    for (size_t i = 0; i < points.size(); ++i) {
      auto [ax, ay] = points[i];
      auto [bx, by] = points[(i + 1) % points.size()];
      const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(bx - ax, by - ay))));
      for (int k = 0; k < steps; ++k) {
        const double px = ax + (bx - ax) * k / steps, py = ay + (by - ay) * k / steps;
        s_.tops.push_back({n, px - w / 2, px + w / 2, py + h / 2});
      }
    }
    // Pairs are stored once, with i below j. 6 surfaces make 15 pairs, so the number grows with
    // the square of the way's length.
    for (size_t i = first; i < s_.tops.size(); ++i)
      for (size_t j = i + 1; j < s_.tops.size(); ++j) s_.rides.push_back({i, j});
  }

  const json* TemplateJson(const std::string& name) {
    std::string err;
    const Content::Doc* doc = engine_.content().Template(name, &err);
    return doc ? &doc->json : nullptr;
  }

  // Matched by exact template name: a new solid template has to be added here, or Object will not
  // read its box as a solid.
  static inline const std::set<std::string> kSolids = {
      "Ground", "Wall", "Ceiling", "PlatformWood", "PlatformStone", "Crate", "SwitchBox", "BreakableWall"};
  Engine& engine_;
  Shape& s_;
};

std::string Near(const Spot& s) {
  char at[64];
  std::snprintf(at, sizeof at, " at (%.1f, %.1f)", s.x, s.y);
  return s.name + at;
}

void Check(const Shape& s, const FighterReach& f, std::vector<std::string>& findings) {
  auto inside = [&](double x, double y) {
    for (auto& r : s.solids)
      if (r.Contains(x, y, -0.05)) return true;
    return false;
  };
  // Index of the highest surface under the point, or -1. A surface up to 0.3 above still counts:
  // for a point at y 2, one at 2.2 wins over one at 0.
  auto below = [&](double x, double y) {
    int best = -1;
    for (size_t i = 0; i < s.tops.size(); ++i)
      if (x >= s.tops[i].x0 - 0.3 && x <= s.tops[i].x1 + 0.3 && s.tops[i].y <= y + 0.3 &&
          (best < 0 || s.tops[i].y > s.tops[static_cast<size_t>(best)].y))
        best = static_cast<int>(i);
    return best;
  };
  std::vector<bool> seen(s.tops.size(), false);
  // A floor counts as deadly if the strip covers its whole width and its top lies in the strip or
  // at most 0.6 below it. Marking it as seen before the search keeps visit from queueing it; a
  // floor covered in part stays usable.
  for (size_t i = 0; i < s.tops.size(); ++i)
    for (auto& d : s.deadly)
      if (d.x0 <= s.tops[i].x0 + 0.05 && d.x1 >= s.tops[i].x1 - 0.05 && s.tops[i].y >= d.y0 - 0.6 &&
          s.tops[i].y <= d.y1)
        seen[i] = true;  // never stood on
  std::vector<size_t> todo;
  auto visit = [&](size_t i) {
    if (!seen[i]) seen[i] = true, todo.push_back(i);
  };
  for (auto& p : s.spawns) {
    if (inside(p.x, p.y)) findings.push_back("spawn point " + Near(p) + " is inside a solid");
    int b = below(p.x, p.y);
    if (b < 0)
      findings.push_back("spawn point " + Near(p) + " stands over nothing");
    else
      visit(static_cast<size_t>(b));
    for (auto& h : s.hazards)
      if (h.area.Contains(p.x, p.y))
        findings.push_back("spawn point " + Near(p) + " is in or next to " + h.name);
  }
  for (auto& p : s.drops)
    if (inside(p.x, p.y)) findings.push_back("supply drop point " + Near(p) + " is inside a solid");
  while (!todo.empty()) {
    const size_t ai = todo.back();
    todo.pop_back();
    const Top& a = s.tops[ai];
    for (size_t j = 0; j < s.tops.size(); ++j) {
      if (seen[j]) continue;
      const Top& b = s.tops[j];
      // gap is 0 where the two overlap in x; up is negative for a drop. With jump 3 and reach 4, a
      // surface 9 lower may be 4 + 3 = 7 away.
      const double gap = std::max({0.0, b.x0 - a.x1, a.x0 - b.x1}), up = b.y - a.y;
      if ((up <= f.jump && gap <= f.reach) || (up < 0 && gap <= f.reach + std::sqrt(-up))) visit(j);
    }
    // Ride links skip the jump and gap tests: whoever is on one deck position gets to the others.
    for (auto [i, j] : s.rides) {
      if (i == ai) visit(j);
      if (j == ai) visit(i);
    }
  }
  for (auto& p : s.placed)
    if (inside(p.x, p.y)) findings.push_back(Near(p) + " is buried in a solid");
  for (auto& p : s.standing) {
    bool on = false;
    for (auto& t : s.tops) on = on || (p.x >= t.x0 - 0.2 && p.x <= t.x1 + 0.2 && std::abs(p.y - t.y) <= 0.15);
    if (!on) findings.push_back(Near(p) + " floats: it stands on no surface");
  }
  for (auto& p : s.targets) {
    if (inside(p.x, p.y)) {
      findings.push_back(Near(p) + " is inside a solid");
      // One finding is enough: a buried target is not tested for reach as well.
      continue;
    }
    bool ok = false;
    // The point may lie from 0.3 below the surface to one unit above the jump: with a surface at y
    // 2 and jump 3, from 1.7 to 6.
    for (size_t i = 0; i < s.tops.size() && !ok; ++i)
      ok = seen[i] && p.x >= s.tops[i].x0 - 0.5 && p.x <= s.tops[i].x1 + 0.5 && p.y >= s.tops[i].y - 0.3 &&
           p.y <= s.tops[i].y + f.jump + 1.0;
    if (!ok) findings.push_back(Near(p) + " cannot be reached from the spawn points");
  }
}

}  // namespace

LevelCheckResult CheckLevelLayout(Engine& engine, const std::string& level, const std::string& file,
                                  const json& map, const FighterReach& fighter) {
  LevelCheckResult r;
  std::string err;
  auto doc = engine.content().SceneFromMap(level, file, map, &err);
  if (!doc) {
    r.findings.push_back(err.empty() ? file + ": the map cannot be read" : err);
    return r;
  }
  Shape s;
  ShapeReader reader(engine, s);
  // The json calls throw when a field has the wrong type. The file then gets one finding and the
  // counts stay 0, as they are filled in afterwards.
  try {
    for (auto& o : doc->json["objects"]) reader.Object(o);
  } catch (const json::exception& e) {
    r.findings.push_back(file + ": cannot be checked: " + e.what());
    return r;
  }
  r.spawns = static_cast<int>(s.spawns.size());
  r.drops = static_cast<int>(s.drops.size());
  r.targets = static_cast<int>(s.targets.size());
  // A moving platform counts once per step of its way, not once as a whole.
  r.surfaces = static_cast<int>(s.tops.size());
  if (s.spawns.size() < 7)
    r.findings.push_back("SpawnPoints holds " + std::to_string(s.spawns.size()) + " points, a level needs 7");
  if (s.drops.empty()) r.findings.push_back("SupplyDrops holds no point");
  Check(s, fighter, r.findings);
  // Check does not know the file, so its name is added here, unless the text already starts with
  // it.
  for (auto& f : r.findings)
    if (!f.starts_with(file)) f = file + ": " + f;
  return r;
}

}  // namespace bv
