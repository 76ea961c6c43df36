/*
 * Checks that the static skill tables hang together: each skill number leads to a row, the row's
 * spawn call to a handler, and a delayed row through its delay routine to a second handler that
 * launches. Handlers are then checked for the data their kind needs. The last test pins exact
 * cells, because a wrong but well-formed value would pass the structural checks.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "combat/skill_table.h"

namespace bv {
namespace {

TEST(SkillTable, RowsAreNumberedAndEveryCallHasAHandler) {
  for (int n = 1; n <= kSkillCount; ++n) {
    const SkillRow& r = SkillRowOf(n);
    EXPECT_EQ(r.number, n);
    EXPECT_FALSE(r.trigger.empty()) << n;
    EXPECT_NE(FindSpawnHandler(r.spawnCall), nullptr) << "row " << n << " sends " << r.spawnCall;
    // An empty delay routine means the row has no delayed launch to follow. Row 40 names Spawn40,
    // whose launch call must resolve as well as the row's own SpawnBullet40.
    if (!r.delayRoutine.empty()) {
      const DelayRoutine* d = FindDelayRoutine(r.delayRoutine);
      // ASSERT leaves the test on null, since the next line dereferences the pointer.
      ASSERT_NE(d, nullptr) << r.delayRoutine;
      const SpawnHandler* launch = FindSpawnHandler(d->launchCall);
      ASSERT_NE(launch, nullptr) << d->launchCall;
      EXPECT_EQ(launch->kind, HandlerKind::Launch);
    }
  }
}

TEST(SkillTable, HandlersAreUniqueAndComplete) {
  std::set<std::string_view> names;
  for (auto& h : kSpawnHandlers) {
    // insert gives false for a name already in the set; handlers are looked up by name, so two
    // with one name could not be told apart.
    EXPECT_TRUE(names.insert(h.name).second) << "duplicate " << h.name;
    switch (h.kind) {
      case HandlerKind::Attack: EXPECT_FALSE(h.object.empty()) << h.name; break;
      case HandlerKind::TriggerOnly: EXPECT_FALSE(h.trigger.empty()) << h.name; break;
      case HandlerKind::Copy:
        EXPECT_FALSE(h.trigger.empty()) << h.name;
        // A copy needs the object and anchor of a launch besides its trigger, so it runs both sets
        // of checks.
        [[fallthrough]];
      case HandlerKind::Launch:
        EXPECT_FALSE(h.object.empty()) << h.name;
        EXPECT_NE(h.anchor, Anchor::None) << h.name;
        break;
    }
  }
  EXPECT_NE(FindDelayRoutine("SpawnKnt"), nullptr);
  EXPECT_EQ(FindSpawnHandler("NoSuchCall"), nullptr);
}

// The departures from the generic rule, and a few rows checked cell by cell.
TEST(SkillTable, DeparturesAndSampleRows) {
  // The skill number does not fix the names: skill 45 has trigger A48 and call SpawnShield4, so
  // such cells are spelled out.
  struct Case {
    int n;
    const char* trigger;
    const char* delay;
    const char* call;
    unsigned flags;
  } cases[] = {
      {4, "F4", "", "SpawnBullet4", 0},
      {40, "MeriamDua", "Spawn40", "SpawnBullet40", 0},
      {45, "A48", "", "SpawnShield4", kNoFallbackKnt},
      {46, "A6", "Spawn46", "SpawnBullet6", kNoFallbackKnt},
      {52, "A52", "SpawnA52", "SpawnBullet52", kNoFallbackKnt},
      {58, "A8", "", "SpawnPedang6", kLockedKnt},
      {59, "A59", "", "SpawnBullet59bromeluncur", kLockedKnt},
      {60, "A60", "", "SpawnBullet60", kLockedKnt},
      {81, "A81", "spawnkaca", "SpawnBullet81", kFiresInAir},
      {82, "A82", "", "SpawnBullet82", kOwnSpawn},
      {100, "A100", "", "SpawnBullet100", kOwnSpawn},
  };
  for (auto& c : cases) {
    const SkillRow& r = SkillRowOf(c.n);
    EXPECT_EQ(r.trigger, c.trigger) << c.n;
    EXPECT_EQ(r.delayRoutine, c.delay) << c.n;
    EXPECT_EQ(r.spawnCall, c.call) << c.n;
    EXPECT_EQ(r.flags, c.flags) << c.n;
  }
  const DelayRoutine* s40 = FindDelayRoutine("Spawn40");
  EXPECT_FLOAT_EQ(s40->wait, 1.3f);
  const SpawnHandler* l40 = FindSpawnHandler(s40->launchCall);
  EXPECT_EQ(l40->object, "bp40");
  EXPECT_EQ(l40->anchor, Anchor::spawnkuro2);
  EXPECT_EQ(FindSpawnHandler("SpawnBullet62")->object, "bp16");
  EXPECT_EQ(FindSpawnHandler("SpawnBulletA52meluncur")->behaviour, ProjectileClass::BulletStatic1);
}

}  // namespace
}  // namespace bv
