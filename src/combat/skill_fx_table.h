// How each of the hundred skills shows in the fight: its colour family, how big it reads, the trail
// its projectile leaves (or the sparks of a held strike) and the effect when it ends. One row per
// skill in the "SkillFxTable" template; the rows are checked when the table loads (every skill
// once, known kinds, a sane size), and a skill whose row is missing or wrong is drawn plainly.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "combat/skill_table.h"
#include "platform/core/engine.h"

namespace bv {

enum class TrailKind { None, Sparks, Smoke, Ribbon, Embers, Bubbles, Swing };
enum class EndKind { Burst, Ring, Shards, Flash };

struct SkillFxLook {
  int skill = 0;
  Color color;
  float size = 0.6f;                        // world units: the halo's diameter, the scale of its particles
  std::string trail = "sparks";             // "none" "sparks" "smoke" "ribbon" "embers" "bubbles" "swing"
  std::string end = "burst";                // "burst" "ring" "shards" "flash"
  TrailKind trailKind = TrailKind::Sparks;  // set by the check
  EndKind endKind = EndKind::Burst;
  static void Describe(Fields<SkillFxLook>& f);
};

class SkillFxTable : public Behaviour {
  BV_BEHAVIOUR(SkillFxTable)
 public:
  std::vector<SkillFxLook> looks;

  static void Describe(Fields<SkillFxTable>& f);
  // This engine's table, loaded from its template the first time it is asked for (null when the
  // template cannot be made).
  static SkillFxTable* Of(Engine& engine);

  // What is wrong with the rows, one line each; fills the kinds of the good rows.
  std::vector<std::string> Check();

  void Awake() override;
  void OnDestroy() override;

  // The look of skill n; null when it has no good row.
  const SkillFxLook* ForSkill(int n) const;
  // The look of the skill whose projectile or strike a spawn or launch call makes.
  const SkillFxLook* ForHandler(std::string_view call) const;

  static constexpr float kMinSize = 0.3f, kMaxSize = 2.5f;

 private:
  std::array<int, kSkillCount + 1> index_{};          // skill -> row + 1, 0: none
  std::unordered_map<std::string_view, int> byCall_;  // producing call -> skill
};

// The spawn or launch call that makes skill n's projectile or strike: its delay routine's launch
// call when it has one, else its spawn call.
std::string_view ProducingCall(int n);

}  // namespace bv
