// Fighting as players do it, two and three clients on the real server: blows between fighters that
// stand still, deaths and respawns every copy agrees on, late joiners, shots fired while turning,
// blinks, the magazine after a full charge, the respawn countdown and the rope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fight_fixture.h"
#include "platform/render/camera.h"

namespace bv::test {
namespace {

TEST_F(FightTest, APunchLandsWhenBothFightersStandStill) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 1);
  Place(a, -0.5f, true);
  Place(b, 0.5f, false);
  ASSERT_TRUE(CopiesCaughtUp());
  Pump(90);  // long enough for every body to fall asleep
  Fire(a, 1);
  PlayerController* bob = b.Mine();
  PlayerController* bobOnA = a.FighterOf(b.me());
  EXPECT_TRUE(PumpUntil([&] { return bob->CurrentHealth == bob->MaxHealth - 1; }, 120))
      << "health " << bob->CurrentHealth << " punches " << a.Mine()->TriggerCount("A1") << " "
      << b.FighterOf(a.me())->TriggerCount("A1") << " at " << a.Mine()->transform().position().x << " "
      << b.FighterOf(a.me())->transform().position().x << " " << bob->transform().position().x << " "
      << b.FighterOf(a.me())->transform().localScale().x << " " << a.Mine()->m_IsGrounded << " "
      << a.Mine()->CurrentBullets << " owner scale " << a.Mine()->transform().localScale().x << " facing "
      << a.Mine()->facingRight;
  EXPECT_TRUE(PumpUntil([&] { return bobOnA->CurrentHealth == bob->MaxHealth - 1; }, 120))
      << "health " << bobOnA->CurrentHealth;
}

TEST_F(FightTest, ARespawnedFighterIsAliveOnEveryCopyAndItsBlowsLandThere) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 1);
  Unlock(b, 1);
  Place(a, -0.5f, true);
  Place(b, 0.5f, false);
  ASSERT_TRUE(CopiesCaughtUp());
  ASSERT_TRUE(PunchUntilDead(a, b));
  PlayerController* bobOnA = a.FighterOf(b.me());
  ASSERT_TRUE(PumpUntil([&] { return bobOnA->isDead && !bobOnA->GetBool("Live"); }, 60));
  ASSERT_TRUE(RespawnWhenReady(b));
  ASSERT_TRUE(PumpUntil([&] { return !bobOnA->isDead; }, 120));
  EXPECT_TRUE(bobOnA->GetBool("Live"));
  EXPECT_TRUE(PumpUntil([&] { return bobOnA->m_Animator->CurrentStateName() != "Dead"; }, 120))
      << bobOnA->m_Animator->CurrentStateName();

  // Back in the fight, Bob's punch hurts Alice on her own client.
  Place(b, 0.5f, false);
  Place(a, -0.5f, true);
  ASSERT_TRUE(CopiesCaughtUp());
  PlayerController* alice = a.Mine();
  Fire(b, 1);
  EXPECT_TRUE(PumpUntil([&] { return alice->CurrentHealth < alice->MaxHealth; }, 120));
}

TEST_F(FightTest, APlayerWhoJoinsWhileSomeoneIsDeadSeesHimDeadAndCannotKillHimAgain) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 1);
  Place(a, -0.5f, true);
  Place(b, 0.5f, false);
  ASSERT_TRUE(CopiesCaughtUp());
  ASSERT_TRUE(PunchUntilDead(a, b));
  Pump(30);

  GameClient& c = Enter("Carol");  // joins while Bob waits for his respawn
  Unlock(c, 1);
  PlayerController* bobOnC = c.FighterOf(b.me());
  ASSERT_NE(bobOnC, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return bobOnC->isDead; }, 120));
  EXPECT_FALSE(bobOnC->m_Renderer->enabled());
  EXPECT_FALSE(bobOnC->GetBool("Live"));

  // Carol punches at the place Bob fell: nothing is credited.
  const float x = b.Mine()->transform().position().x;
  Place(c, x - 1.0f, true);
  Pump(20);
  Fire(c, 1);
  Pump(60);
  for (GameClient* seen : {&a, &b, &c}) {
    SCOPED_TRACE(seen->net().nickName());
    EXPECT_TRUE(PumpUntil([&] { return Kills(*seen, a) == 1 && Deaths(*seen, b) == 1; }, 120));
    EXPECT_EQ(Kills(*seen, c), 0);
    EXPECT_EQ(Kills(*seen, a), 1);
  }
}

TEST_F(FightTest, AShotFiredWhileTurningFliesTheFiringPlayersWayOnEveryClient) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 27);
  Place(a, 0, true);
  Place(b, 10, false);
  ASSERT_TRUE(CopiesCaughtUp());
  // In one frame Alice turns left and fires.
  On(a, [&] {
    a.Mine()->m_Body->SetVelocity({-a.Mine()->Speed, 0});
    a.engine->input().SetAxis("Horizontal", -1);
    a.engine->input().SetButton("F27", true);
  });
  Pump(1);
  On(a, [&] {
    a.engine->input().SetAxis("Horizontal", 0);
    a.engine->input().SetButton("F27", false);
  });
  ASSERT_TRUE(PumpUntil([&] { return !CopiesNamed(b, "bp27").empty(); }, 120));
  for (GameClient* seen : {&a, &b}) {
    SCOPED_TRACE(seen->net().nickName());
    auto shots = CopiesNamed(*seen, "bp27");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_LT(shots[0]->GetComponent<Rigidbody2D>()->velocity().x, 0);
    EXPECT_LT(shots[0]->transform().position().x, a.Mine()->transform().position().x + 0.5f);
  }
}

TEST_F(FightTest, ABlinkMovesEveryCopyOnlyTheWayItsOwnerFaces) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Place(a, 0, true);
  Place(b, 10, false);
  ASSERT_TRUE(CopiesCaughtUp());
  Place(a, 0, false);  // now facing left
  ASSERT_TRUE(CopiesCaughtUp());
  PlayerController* copy = b.FighterOf(a.me());
  const float start = copy->transform().position().x;
  float furthestRight = start;
  Press(a, "Blink");
  ASSERT_TRUE(PumpUntil(
      [&] {
        furthestRight = std::max(furthestRight, copy->transform().position().x);
        return copy->transform().position().x < start - a.Mine()->blinkDistance + 0.1f;
      },
      240));
  EXPECT_LT(furthestRight, start + 0.1f);  // a blink the wrong way would be blinkDistance
}

TEST_F(FightTest, TheMagazineShowsExactlyTheRoundsLeftAfterAFullCharge) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 27);
  Place(a, 0, false);
  Place(b, 10, false);
  ASSERT_TRUE(CopiesCaughtUp());
  PlayerController* mine = a.Mine();
  PlayerController* copy = b.FighterOf(a.me());
  On(a, [&] { mine->CurrentBullets = 0; });
  for (int tap = 0; tap < 16 && mine->CurrentBullets < 10; ++tap) {
    Press(a, "Charge");
    Pump(2);
  }
  ASSERT_EQ(mine->CurrentBullets, 10);
  mine->FireRate = 0.1f;
  while (mine->CurrentBullets > 3) Fire(a, 27);  // away from Bob
  ASSERT_TRUE(PumpUntil([&] { return copy->CurrentBullets == 3; }, 120));
  Pump(10);
  EXPECT_EQ(ShownSlots(mine), 3);
  EXPECT_EQ(ShownSlots(copy), 3);
}

}  // namespace
}  // namespace bv::test
