// Plays a level to its finish line as a player would: it presses the virtual buttons and the axis the
// fighter reads ("Horizontal", "Jump", "Blink", "F1"), routed over the level's surfaces by the bots'
// navigation graph, rebuilt as hidden ledges show and moving platforms travel. It waits for a
// platform to come close, hops over traps and cannon balls, punches what blocks its way and, after
// a death, presses the respawn button once it can be pressed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "match/bot_nav.h"
#include "platform/core/engine.h"

namespace bv::test {

class LevelRunner {
 public:
  explicit LevelRunner(Engine& e) : e_(e) {}
  // Sets this frame's input; call before each frame.
  void Press();
  int deaths() const { return deaths_; }
  // Where the fighter is and what it was doing, for a failure message.
  std::string Where() const;

 private:
  struct Area {
    float x0, x1, y0, y1;
  };
  struct Level {
    BotNavGraph graph;
    BotNavGraph ways;                 // the same, each moving platform over its whole way
    std::vector<GameObject*> movers;  // per surface: the moving platform, or null
    std::vector<bool> resting;        // per surface: a moving platform that stood still since the last look
  };
  Level Survey(const BotReach& reach);
  std::vector<Area> Traps() const;
  // The first move toward the goal's surface, or toward the surface reachable now from which the way
  // to the goal is shortest once the ferries come; null to stay, at waitX, on this surface.
  std::optional<BotNavGraph::Link> Route(const Level& lv, int from, float x, Vec2 goal, int& towards,
                                         float& waitX) const;
  void Remember();
  // Where to land on the link's surface: off any trap on it.
  float ClearOfTraps(const Level& lv, const BotNavGraph::Link& l) const;
  static bool Usable(const Level& lv, const BotNavGraph::Link& l);
  // Whether a link of the ferries-everywhere graph could be taken once its ferry comes and rests.
  static bool UsableWay(const Level& lv, const BotNavGraph::Link& l);
  void Set(float axis, bool jump, bool blink, bool punch);

  Engine& e_;
  std::map<GameObject*, Vec2> moverAt_;  // where each moving platform was at the last look
  std::optional<BotNavGraph::Link> air_;
  GameObject* airMover_ = nullptr;
  bool blinked_ = false;
  bool stretch_ = false;  // the jump started short of its take-off, clear of a trap
  double hopUntil_ = -1;
  float hopAxis_ = 0;
  double stuckSince_ = -1;
  double restSince_ = -1, waitSince_ = -1;
  Vec2 perch_{};  // where the fighter was in the air when it last moved a little, and when
  double perchSince_ = 0;
  Vec2 headway_{};  // where the fighter was when it last made headway, and when
  double headwaySince_ = -1;
  int stuck_ = 0;
  int deaths_ = 0;
  float lastX_ = 0, lastTakeoff_ = 1e9f;
  bool dead_ = false;
  bool tapDown_ = false, jumpDown_ = false, punchDown_ = false;
  std::string doing_ = "starting";
};

}  // namespace bv::test
