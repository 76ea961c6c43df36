#include <gtest/gtest.h>

#include "fighter_fixture.h"

namespace bv::test {
namespace {

class ChargeTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    p = Spawn();
    Frames(30);
  }
  bool SlotShown(int i) const { return p->AmmoMagazie->GetChild(i)->gameObject().activeSelf(); }
  PlayerController* p = nullptr;
};

// Five taps a second from an empty meter: the 15th leaves 12.2, the 16th refills.
TEST_F(ChargeTest, SteadyTappingRefillsOnTheSixteenthTap) {
  p->CurrentBullets = 0;
  Frames(1);
  EXPECT_TRUE(gc->btncharge);
  for (int tap = 1; tap <= 16; ++tap) {
    if (tap > 1) Frames(11);
    Tap("Charge");
    if (tap == 15) {
      EXPECT_NEAR(p->chargeBtn, 12.2f, 0.05f);
      EXPECT_EQ(p->CurrentBullets, 0);
      EXPECT_TRUE(p->GetBool("charge"));  // second stage since 6.25
    }
  }
  EXPECT_NEAR(p->chargeBtn, 13.0f, 0.05f);
  EXPECT_EQ(p->CurrentBullets, 10);
  EXPECT_TRUE(p->GetBool("YoCharge"));
  EXPECT_FALSE(gc->btncharge);
  Seconds(1.1f);
  EXPECT_FALSE(p->GetBool("YoCharge"));
  EXPECT_FLOAT_EQ(p->PlayerBulletBar->fillAmount, 0);
  Frames(2);
  EXPECT_FALSE(p->chargebtnbool);
}

TEST_F(ChargeTest, MeterRunningOutEndsTheChargeWithoutARefill) {
  p->CurrentBullets = 0;
  for (int i = 0; i < 7; ++i) Tap("Charge");  // 7 taps in 7 frames: second stage
  EXPECT_TRUE(p->lebihduabelas);
  Seconds(3);
  EXPECT_TRUE(p->GetBool("charge"));  // draining from above 6.25 keeps the second stage
  Seconds(4.5f);
  EXPECT_FALSE(p->chargebtnbool);
  EXPECT_FALSE(p->lebihduabelas);
  EXPECT_FALSE(p->GetBool("charge"));
  EXPECT_EQ(p->CurrentBullets, 0);
}

// After a full charge (10 with MaxBullets 5), firing down to 3 shows 0-2 and hides 3-9.
TEST_F(ChargeTest, MagazineAfterAFullChargeShowsExactlyTheRoundsLeft) {
  gc->b1 = true;
  p->FireRate = 0;
  p->CurrentBullets = 10;
  p->UpdateMagazine();
  for (int i = 0; i < 7; ++i) {
    Tap("F1");
    Frames(1);
  }
  ASSERT_EQ(p->CurrentBullets, 3);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(SlotShown(i), i < 3) << "slot " << i;
}

TEST_F(ChargeTest, BlinkWaitsOutItsCooldownAndJumpsTheWayItFaces) {
  const float x0 = p->transform().position().x;
  Tap("Blink");
  EXPECT_FALSE(p->canBlink);
  EXPECT_EQ(p->TriggerCount("Blink"), 2);  // the owner's and the call's
  p->Blink();                              // what the blink clip calls
  EXPECT_NEAR(p->transform().position().x, x0 + 3, 1e-4);
  Seconds(0.5f);
  Tap("Blink");  // refused, and the cooldown is not restarted
  EXPECT_EQ(p->TriggerCount("Blink"), 2);
  Seconds(0.55f);
  EXPECT_TRUE(p->canBlink);
  p->facingRight = false;
  p->Blink();
  EXPECT_NEAR(p->transform().position().x, x0, 0.05f);
}

}  // namespace
}  // namespace bv::test
