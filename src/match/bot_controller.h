// A bot: the driver of a fighter this client owns. It sees what any client sees (fighters'
// positions and health, crates, projectiles, the level's surfaces), and presses the fighter's
// buttons: it walks and jumps the navigation graph to its target, keeps a distance, fires the
// skills unlocked for it, charges when empty, fetches a crate when hurt and, when skilled, jumps
// over incoming projectiles.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "match/bot_nav.h"
#include "match/bot_skills.h"
#include "platform/core/engine.h"
#include "player/fighter_driver.h"

namespace bv {

class PlayerController;

enum class BotLevel { Easy, Normal, Hard };
// "easy", "normal", "hard"; null for anything else.
std::optional<BotLevel> BotLevelNamed(std::string_view name);

// The skills a bot of that level has unlocked.
std::vector<int> BotSkills(BotLevel level);

// How far the fighter gets: from its jump force, its body and the world's gravity.
BotReach BotReachOf(Engine& engine, const PlayerController& f);

class BotController : public Behaviour, public FighterDriver {
  BV_BEHAVIOUR(BotController)
 public:
  BotLevel level = BotLevel::Normal;
  std::vector<int> skills;  // unlocked for this bot
  float respawnDelay = 3;

  static void Describe(Fields<BotController>& f);
  void Start() override;
  void OnDestroy() override;
  void Dump(DumpWriter& out) const override;

  // ---- FighterDriver ----
  void Think(PlayerController& fighter) override;
  bool ButtonDown(std::string_view name) const override;
  float Axis(std::string_view name) const override;
  bool Unlocked(int skill) const override;
  void Down(PlayerController& fighter) override;

  // Sends the bot to a point instead of to a fighter (tests, a tutorial).
  void GoTo(Vec2 point) { goal_ = point; }
  const BotNavGraph& graph() const { return graph_; }
  // What this bot pressed so far, by button ("F3", "Jump", ...).
  const std::map<std::string, int, std::less<>>& presses() const { return presses_; }

 private:
  struct Tuning {
    float thinkEvery, fireChance, aimSlack, dodge;
  };
  static constexpr float kChargeEvery = 0.15f;  // a quick thumb's taps
  static constexpr double kPatience = 2.5;      // seconds a bot waits for a target above it
  Tuning Tune() const;
  void Press(const std::string& button);
  // Walks and jumps toward goal (the feet's target); within slack of it, stands.
  void Steer(PlayerController& me, Vec2 feet, Vec2 goal, float slack);
  // Within reach of the planned skill: stands, turns to the target and fires. False when out of
  // reach (the bot keeps walking).
  bool Fight(PlayerController& me, const PlayerController& target, bool think);
  // The next skill to close in for, and the distance to hold for it.
  void Plan();
  float Keep() const;
  // Picks a spot to walk to for a while: a pick-up or a point of a surface there is a way to.
  void Roam(const PlayerController& me, double t, double forSeconds = 3);
  const PlayerController* ChooseTarget(const PlayerController& me);
  std::optional<Vec2> CrateWanted(const PlayerController& me) const;
  // A projectile of someone else about to reach this fighter at body height.
  bool Incoming(const PlayerController& me) const;
  // Whether the graph has a way from the fighter's surface to the one under p.
  bool Reachable(const PlayerController& me, Vec2 p) const;
  Routine RespawnLater(Ref<PlayerController> fighter);

  BotNavGraph graph_;
  bool built_ = false;
  float feetBelow_ = 0.9f;
  std::optional<Vec2> goal_;
  std::optional<Vec2> crate_;  // the crate being fetched
  std::optional<BotNavGraph::Link> inAir_;
  bool blinked_ = false;
  int resting_ = 0;   // frames spent at rest on something that is not ground (a fighter, a barrel)
  float offDir_ = 0;  // the way off it
  std::vector<BotSkill> arsenal_;
  size_t plan_ = 0;
  double nextCharge_ = 0;
  double waitSince_ = -1;
  int backOff_ = 0;  // frames left of a step back from a target pressed against this fighter
  float axis_ = 0;
  std::set<std::string, std::less<>> down_;
  std::map<std::string, int, std::less<>> presses_;
  double nextThink_ = 0;
  double stuckSince_ = -1;
  double nextProgressCheck_ = 0, wanderUntil_ = 0;
  Vec2 lastPos_{};
  Vec2 wanderTo_{};
  bool fired_ = false;  // since the last check of headway
  Ref<GameObject> target_;
  Ref<PlayerController> me_;
};

}  // namespace bv
