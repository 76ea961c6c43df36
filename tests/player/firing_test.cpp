/*
 * Presses skill buttons on a spawned fighter and checks what a press costs and shows: ammunition,
 * the next allowed fire time, animation triggers and launched objects. The fixture gives the
 * fighter 30 frames to land before a test body starts. Trigger counts build up over a fighter's
 * life, so the table test compares differences, while the tests that press on a fresh fighter
 * compare totals.
 */
#include <gtest/gtest.h>

#include "combat/skill_table.h"
#include "fighter_fixture.h"

namespace bv::test {
namespace {

// Fire spends a bullet and plays the row's own trigger. Fallback plays "kentut" and Locked plays
// "kentuta"; both cost no ammunition but still push NextFire on. Nothing leaves even NextFire
// alone.
enum class Outcome { Fire, Fallback, Locked, Nothing };

class FiringTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    p = Spawn();
    Frames(30);
  }
  PlayerController* p = nullptr;
};

// The generic rule and its departures, over the rows that differ.
TEST_F(FiringTest, EachRowFiresFallsBackOrLocksAsTheTableSays) {
  struct Case {
    int n;
    bool unlocked;
    int bullets;
    bool inAir;
    bool charging;
    Outcome outcome;
    bool kentutShot;  // SpawnKnt launches bulletkentut 0.2 s later
  } cases[] = {
      {1, true, 3, false, false, Outcome::Fire, false},
      {5, true, 1, false, false, Outcome::Fire, false},  // the last unit
      {1, true, 0, false, false, Outcome::Fallback, true},
      {1, true, 3, true, false, Outcome::Fallback, true},
      {81, true, 3, true, false, Outcome::Fire, false},  // fires in the air
      {45, true, 0, false, false, Outcome::Fallback, false},
      {46, true, 0, false, false, Outcome::Fallback, false},
      {52, true, 0, false, false, Outcome::Fallback, false},
      {1, true, 0, false, true, Outcome::Nothing, false},
      {1, false, 5, false, false, Outcome::Locked, false},
      {1, false, 5, true, true, Outcome::Locked, false},
      {58, false, 5, false, false, Outcome::Locked, true},
      {59, false, 5, false, false, Outcome::Locked, true},
      {60, false, 0, false, false, Outcome::Locked, true},
  };
  // A lock outranks the other conditions: row 1 locked gives Locked even in the air while
  // charging, and row 60 does so with no bullets.
  for (auto& c : cases) {
    const SkillRow& row = SkillRowOf(c.n);
    SCOPED_TRACE("row " + std::to_string(c.n) + " case " + std::to_string(&c - cases));
    gc->Skill(c.n) = c.unlocked;
    // Clears the wait left by the previous case, which could otherwise refuse this press. The
    // Nothing case also relies on the zero, since it checks that NextFire is unchanged.
    p->NextFire = 0;
    p->CurrentBullets = c.bullets;
    p->chargebtnbool = c.charging;
    p->chargeBtn = c.charging ? 5 : 0;
    p->transform().SetPosition({0, c.inAir ? 10.0f : 0.9f, 0});
    const int rowTrigger = p->TriggerCount(row.trigger), kentut = p->TriggerCount("kentut"),
              kentuta = p->TriggerCount("kentuta"), farts = Copies("Fart");
    Tap("F" + std::to_string(c.n));
    const double t = engine->time().time;
    EXPECT_EQ(p->CurrentBullets, c.bullets - (c.outcome == Outcome::Fire ? 1 : 0));
    if (c.outcome == Outcome::Nothing)
      EXPECT_EQ(p->NextFire, 0);
    else
      EXPECT_DOUBLE_EQ(p->NextFire, t + p->FireRate);
    EXPECT_EQ(p->TriggerCount(row.trigger) - rowTrigger, c.outcome == Outcome::Fire ? (c.n == 4 ? 1 : 2) : 0);
    EXPECT_EQ(p->TriggerCount("kentut") - kentut, c.outcome == Outcome::Fallback ? 2 : 0);
    EXPECT_EQ(p->TriggerCount("kentuta") - kentuta, c.outcome == Outcome::Locked ? 2 : 0);
    // Runs past the 0.2 s delay of SpawnKnt, so a launched shot exists when the copies are
    // counted.
    Seconds(0.3f);
    EXPECT_EQ(Copies("Fart") - farts, c.kentutShot ? 1 : 0);
    gc->Skill(c.n) = false;
    Seconds(2);
  }
}

// With FireRate 0 the first shot sets NextFire to the current time, so a gate that let equal times
// through would fire row 2 as well. F2 is set before F1 to show that the order of setting does not
// decide the winner.
TEST_F(FiringTest, OneActionPerFrameLowestRowWinsAndTheGateIsStrict) {
  gc->Skill(1) = gc->Skill(2) = true;
  p->FireRate = 0;
  p->CurrentBullets = 5;
  engine->input().SetButton("F2", true);
  engine->input().SetButton("F1", true);
  Frames(1);
  EXPECT_EQ(p->CurrentBullets, 4);
  EXPECT_EQ(p->TriggerCount("A1"), 2);
  EXPECT_EQ(p->TriggerCount("A2"), 0);  // t equals NextFire for the second press
}

TEST_F(FiringTest, DeadFighterFiresNothingButTheRopeStillReels) {
  gc->Skill(1) = true;
  p->CurrentBullets = 5;
  p->canFire = false;
  p->joint->distance = 0.75f;
  Tap("F1");
  Tap("Blink");
  EXPECT_EQ(p->CurrentBullets, 5);
  EXPECT_TRUE(p->canBlink);
  // Each Tap reels the rope by one step, so the two refused presses still shorten it twice.
  EXPECT_NEAR(p->joint->distance, 0.75f - 2 * p->step, 1e-5);
  Frames(5);
  EXPECT_NEAR(p->joint->distance, 0.75f - 3 * p->step, 1e-5);  // stops once at or below 0.7
}

TEST_F(FiringTest, DelayedLaunchLeavesFromTheAnchorAfterItsWaitEvenAfterDeath) {
  gc->Skill(40) = true;
  p->CurrentBullets = 5;
  Tap("F40");
  EXPECT_EQ(p->TriggerCount("MeriamDua"), 2);
  Seconds(0.5f);
  p->Die();
  Seconds(0.7f);
  // About 1.2 s have passed since the press, 0.7 s of them after the death; the bolt appears
  // within the next 0.2 s.
  EXPECT_EQ(Copies("Bolt"), 0);
  Seconds(0.2f);
  EXPECT_EQ(Copies("Bolt"), 1);
}

}  // namespace
}  // namespace bv::test
