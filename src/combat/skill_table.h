// The skill table: one row per skill number (button "F"n, flag bn), and the table of every spawn and
// launch handler with what it creates. Both are data in code, checked against their counts.
#pragma once

#include <array>
#include <string_view>

namespace bv {

enum SkillFlags : unsigned {
  kNoFallbackKnt = 1,  // the fallback move does not start SpawnKnt
  kLockedKnt = 2,      // the locked move also starts SpawnKnt
  kFiresInAir = 4,     // fires without the ground test
  kOwnSpawn = 8,       // the spawn call is this game's own projectile for the row
};

struct SkillRow {
  int number;
  std::string_view trigger;
  std::string_view delayRoutine;  // empty: none
  std::string_view spawnCall;
  unsigned flags;
};

inline constexpr int kSkillCount = 100;
extern const std::array<SkillRow, kSkillCount> kSkillRows;
// Row n (1..100).
const SkillRow& SkillRowOf(int n);

// The anchors on the fighter where copies appear.
enum class Anchor {
  None,
  BulletSpawnPosition,
  spawnnaga,
  spawndeidarabomb,
  spawnburung,
  spawntameng,
  spawnueki,
  spawnrasen,
  spawnkuro2,
  spawnmitsuki,
  spawntamengbawah,
  spawnbatuledak,
};
std::string_view AnchorName(Anchor a);

enum class ProjectileClass { Bullet, BulletStatic, BulletStatic1, BulletStatic2 };
std::string_view ProjectileClassName(ProjectileClass c);

enum class HandlerKind {
  Attack,       // sets a trigger and arms an attack object the fighter holds
  TriggerOnly,  // sets a trigger; the projectile comes from a delay routine
  Copy,         // sets a trigger and creates a copy of a template at an anchor
  Launch,       // creates a copy at an anchor, no trigger (sent by delay routines)
};

struct SpawnHandler {
  std::string_view name;  // the remote call
  HandlerKind kind;
  std::string_view trigger;  // empty for Launch
  std::string_view object;   // the fighter's field: attack object (Attack) or template (Copy, Launch)
  Anchor anchor;
  ProjectileClass behaviour;
};

inline constexpr int kSpawnHandlerCount = 113;
extern const std::array<SpawnHandler, kSpawnHandlerCount> kSpawnHandlers;
// Null when no handler has this name.
const SpawnHandler* FindSpawnHandler(std::string_view name);

struct DelayRoutine {
  std::string_view name;
  float wait;  // seconds of game time
  std::string_view launchCall;
};
inline constexpr int kDelayRoutineCount = 25;
extern const std::array<DelayRoutine, kDelayRoutineCount> kDelayRoutines;
const DelayRoutine* FindDelayRoutine(std::string_view name);

}  // namespace bv
