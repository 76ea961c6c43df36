// The walkable surfaces of a level and the moves between them, built once from the level's solid
// boxes when a bot first needs them: walking off an edge, a jump, and a jump finished by a blink.
// Traps and death strips cut the surfaces they lie on, so a way past them is a jump over them.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

// How far a fighter gets: from its jump force, its body and the world's gravity.
struct BotReach {
  float jumpSpeed = 14;  // upward speed a jump starts with
  float gravity = 29;    // downward acceleration of the fighter
  float runSpeed = 7;
  float blink = 3.5f;  // what a blink adds
  // Highest climb of a jump, and how far it carries across when it lands `rise` higher (0: none).
  float Rise() const { return jumpSpeed * jumpSpeed / (2 * gravity); }
  float Across(float rise) const;
};

class BotNavGraph {
 public:
  enum class Move { Drop, Jump, JumpBlink };
  struct Surface {
    float x0, x1, top;
  };
  struct Area {
    float x0, y0, x1, y1;
  };
  struct Link {
    int from, to;
    Move move;
    float takeoffX;  // where on `from` the move starts
    float landX;     // where on `to` it aims
  };

  // The tops of the non-trigger boxes on the ground layers that carry no moving body, less what
  // other boxes, traps and "Ranjau..." parts cover.
  // `plain`: only the tops of the boxes not tagged "Wall", uncut (for who handles traps itself).
  static BotNavGraph Build(Engine& engine, const BotReach& reach, bool plain = false);
  // For tests and levels made in code.
  // `careful`: only drops the fall leaves time for and blinks with room to spare, as a bot wants
  // over a pit; otherwise every move the body's reach allows.
  static BotNavGraph FromSurfaces(std::vector<Surface> surfaces, const BotReach& reach,
                                  const std::vector<Area>& hazards = {}, bool careful = false);

  const std::vector<Surface>& surfaces() const { return surfaces_; }
  const std::vector<Link>& links() const { return links_; }
  // The surface a point at the feet stands on, or just above.
  std::optional<int> SurfaceAt(Vec2 feet, float above = 0.6f) const;
  // The surface a point at the feet stands on, else the nearest within `reach` at its height
  // (beside a trap cut out of the floor).
  std::optional<int> SurfaceNear(Vec2 feet, float reach = 3) const;
  // The highest surface below a point (what it would fall onto).
  std::optional<int> SurfaceBelow(Vec2 p) const;
  // The first link of the cheapest route from one surface to another, starting at x.
  std::optional<Link> NextLink(int from, float x, int to) const;
  // The cheapest routes from a surface, starting at x, over the links `usable` lets through (every
  // link when empty); with `to`, the search may stop once that surface's route is known.
  struct Routes {
    std::vector<float> cost;     // per surface; the float maximum where out of reach
    std::vector<int> firstLink;  // per surface, the index of its route's first link; -1: none
  };
  Routes RoutesFrom(int from, float x, const std::function<bool(const Link&)>& usable = {},
                    int to = -1) const;

 private:
  void Connect(const BotReach& reach, bool careful);
  std::vector<Surface> surfaces_;
  std::vector<Link> links_;
};

}  // namespace bv
