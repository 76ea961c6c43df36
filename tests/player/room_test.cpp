/*
 * Checks that what one player does reaches the fighter copies on the other clients of a shared
 * room. A test acts on the owner's fighter, runs all the clients' frames with Settle, Pump or
 * PumpUntil, and then reads the copy that FighterOf finds on another client. Owner and copy are
 * separate objects in separate engines, so code that reads the current engine runs inside On or an
 * EngineScope for the right client.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "room_fixture.h"

namespace bv::test {
namespace {

// Puts a fighter somewhere on its owner's client; the others follow through the transform stream.
void Place(GameClient& c, PlayerController* p, float x) {
  EngineScope s(*c.engine);
  p->transform().SetPosition({x, 1, 0});
  // Stops any fall or run left over, so the fighter does not drift from the place it was given.
  if (p->m_Body) p->m_Body->SetVelocity({0, 0});
}

// Carol joins after Alice's name and level were sent, so seeing them on her client shows that the
// room kept those calls for her. The chat bubble is not kept: Bob sees it, Carol does not.
TEST_F(RoomTest, LabelsReachEveryoneAndLateJoinersThroughBufferedCalls) {
  GameClient& a = Join("Alice", 3);
  GameClient& b = Join("Bob", 7);
  Settle();
  PlayerController* aOnB = b.FighterOf(a.me());
  ASSERT_NE(aOnB, nullptr);
  EXPECT_EQ(aOnB->gameObject().tag, "Player");
  EXPECT_EQ(aOnB->PlayerName->text, "Alice");
  EXPECT_EQ(aOnB->playerLeveltxt->text, "3");
  EXPECT_FALSE(aOnB->showinput->activeSelf());
  EXPECT_EQ(a.FighterOf(b.me())->PlayerName->text, "Bob");

  On(a, [&] { a.Mine()->acceptstringnya("GG Bob"); });
  Settle();
  EXPECT_TRUE(aOnB->showbubblechat->activeSelf());
  EXPECT_EQ(aOnB->inilah->text, "gg bob");

  // Changed in memory alone, so a reload of the saved record during Carol's join would lose it and
  // fail the check below.
  On(a, [&] { GameControl::control()->b50 = true; });               // picked up, not saved yet
  GameClient& c = Join("Carol", 1);                                 // joins late
  EXPECT_TRUE(On(a, [&] { return GameControl::control()->b50; }));  // Carol's arrival reloads nothing
  Settle();
  PlayerController* aOnC = c.FighterOf(a.me());
  ASSERT_NE(aOnC, nullptr);
  EXPECT_EQ(aOnC->PlayerName->text, "Alice");
  EXPECT_EQ(aOnC->playerLeveltxt->text, "3");
  EXPECT_FALSE(aOnC->showbubblechat->activeSelf());  // no bubble until the owner sends one
}

TEST_F(RoomTest, StreamCarriesHealthAmmunitionAndLabelScales) {
  GameClient& a = Join("Alice");
  GameClient& b = Join("Bob");
  Settle();
  PlayerController* mine = a.Mine();
  PlayerController* copy = b.FighterOf(a.me());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_Player, a.me());
  // The fields are set directly, with no hit or shot, so the stream is what must carry them to
  // Bob's copy.
  On(a, [&] {
    mine->CurrentHealth = 2;
    mine->CurrentBullets = 1;
    mine->PlayerNameRect->SetLocalScale({-1, 1, 1});
  });
  // Waits for the redrawn magazine as well as the numbers. With one bullet left, child 0 stays
  // visible and child 1 is hidden.
  ASSERT_TRUE(PumpUntil([&] {
    return copy->CurrentHealth == 2 && copy->CurrentBullets == 1 &&
           !copy->AmmoMagazie->GetChild(1)->gameObject().activeSelf();
  }));
  EXPECT_EQ(copy->CurrentHealth, 2);
  EXPECT_EQ(copy->CurrentBullets, 1);
  EXPECT_FLOAT_EQ(copy->PlayerNameRect->localScale().x, -1);
  EXPECT_FLOAT_EQ(copy->PlayerHealthBar->fillAmount, 1);  // the stream does not redraw the bar
  // B redrew its copy's magazine for the change.
  EXPECT_TRUE(copy->AmmoMagazie->GetChild(0)->gameObject().activeSelf());
  EXPECT_FALSE(copy->AmmoMagazie->GetChild(1)->gameObject().activeSelf());

  // The copy follows its owner's run and jump, facing the same way.
  On(a, [&] { a.engine->input().SetAxis("Horizontal", -1); });
  Settle(30);
  On(a, [&] { a.engine->input().SetButton("Jump", true); });
  Settle(10);
  On(a, [&] {
    a.engine->input().SetButton("Jump", false);
    a.engine->input().SetAxis("Horizontal", 0);
  });
  // Gives the jump time to finish and the run to stop, so that the positions are compared with the
  // owner at rest.
  Settle(60);
  // The copy catches up once its owner's stream reaches it.
  auto caughtUp = [&] {
    return std::abs(copy->transform().position().x - mine->transform().position().x) < 0.2f &&
           std::abs(copy->transform().position().y - mine->transform().position().y) < 0.2f;
  };
  ASSERT_TRUE(PumpUntil(caughtUp));
  EXPECT_LT(copy->transform().localScale().x, 0);
  EXPECT_NEAR(copy->transform().position().x, mine->transform().position().x, 0.2f);
  EXPECT_NEAR(copy->transform().position().y, mine->transform().position().y, 0.2f);
}

// Bob sends the call through his copy of Alice's fighter. Naming Alice, the real owner, does not
// help him, and neither does naming himself. The call is addressed to everyone, so both clients
// are checked for a new bullet.
TEST_F(RoomTest, SpawnCallsFromAnyoneButTheOwnerAreDropped) {
  GameClient& a = Join("Alice");
  GameClient& b = Join("Bob");
  Settle();
  PlayerController* aOnB = b.FighterOf(a.me());
  const int before = a.Copies("bp14");
  On(b, [&] {
    // Bob forges a spawn on Alice's fighter, naming Alice and then himself.
    for (PlayerRef named : {a.me(), b.me()})
      aOnB->GetComponent<NetworkView>()->SendRpc("SpawnBullet14", RpcTarget::AllViaServer,
                                                 {NetValue(named), NetValue(true)});
  });
  Settle();
  EXPECT_EQ(a.Copies("bp14"), before);
  EXPECT_EQ(b.Copies("bp14"), before);
}

// Alice fires at Bob until he dies: every copy agrees, one death and one kill are counted, and
// Bob's respawn puts him back everywhere.
TEST_F(RoomTest, AFightEndsInOneDeathAndARespawnEveryCopyAgreesOn) {
  GameClient& a = Join("Alice");
  GameClient& b = Join("Bob");
  Settle();
  PlayerController* alice = a.Mine();
  PlayerController* bob = b.Mine();
  // Alice stands 3.5 units to the left of Bob, so a short push to the right turns her towards him.
  Place(a, alice, -2);
  Place(b, bob, 1.5f);
  On(a, [&] { a.engine->input().SetAxis("Horizontal", 1); });  // face Bob
  Pump(2);
  On(a, [&] { a.engine->input().SetAxis("Horizontal", 0); });
  Settle(60);
  On(a, [&] { GameControl::control()->b27 = true; });
  // Must be shorter than the gap between presses. A round of the loop runs 26 frames, about 0.43 s
  // at 60 frames a second, so the 0.3 s wait is over before the next press.
  alice->FireRate = 0.3f;
  for (int shot = 0; shot < 6 && !bob->isDead; ++shot) {
    On(a, [&] {
      // Refilled before each press so that an empty magazine cannot turn a shot into a fallback.
      alice->CurrentBullets = 5;
      a.engine->input().SetButton("F27", true);
    });
    Pump(1);
    On(a, [&] { a.engine->input().SetButton("F27", false); });
    Settle(25);
  }
  Settle(30);
  ASSERT_TRUE(bob->isDead);
  EXPECT_TRUE(a.FighterOf(b.me())->isDead);
  // The manager is looked up through a static instance, so each query runs with that client's
  // engine current. An exact 1 also catches a death or kill counted once per copy.
  EXPECT_EQ(On(a, [&] { return a.manager()->GetDeath(b.me()); }), 1);
  EXPECT_EQ(On(b, [&] { return b.manager()->GetDeath(b.me()); }), 1);
  EXPECT_EQ(On(b, [&] { return b.manager()->GetKill(a.me()); }), 1);
  EXPECT_FALSE(alice->isDead);

  // Called on Bob's own fighter; Alice's copy must then come back to life with full health through
  // the network.
  On(b, [&] { bob->Respawn(); });
  Settle(40);
  EXPECT_FALSE(bob->isDead);
  EXPECT_FALSE(a.FighterOf(b.me())->isDead);
  EXPECT_EQ(a.FighterOf(b.me())->CurrentHealth, bob->MaxHealth);
  EXPECT_TRUE(bob->canMove);
}

TEST_F(RoomTest, ChargeAndBlinkShowOnTheOtherCopies) {
  GameClient& a = Join("Alice");
  GameClient& b = Join("Bob");
  Settle();
  PlayerController* mine = a.Mine();
  PlayerController* copy = b.FighterOf(a.me());
  ASSERT_NE(copy, nullptr);
  On(a, [&] { mine->CurrentBullets = 0; });
  // The full pose may come and go between checks, so one sighting is remembered instead of testing
  // the pose at the end.
  bool sawFullPose = false;
  for (int tap = 0; tap < 16; ++tap) {  // a tap every 50 ms
    On(a, [&] { a.engine->input().SetButton("Charge", true); });
    Pump(1);
    On(a, [&] { a.engine->input().SetButton("Charge", false); });
    Settle(2);
    sawFullPose = sawFullPose || copy->GetBool("YoCharge");
  }
  Settle(10);
  // Keeps looking for up to 120 more frames in case the pose reaches Bob late. The result is
  // ignored here because the flag is checked next.
  PumpUntil([&] { return sawFullPose = sawFullPose || copy->GetBool("YoCharge"); }, 120);
  EXPECT_TRUE(sawFullPose);
  EXPECT_EQ(mine->CurrentBullets, 10);
  ASSERT_TRUE(PumpUntil([&] { return copy->CurrentBullets == 10; }));
  EXPECT_EQ(copy->CurrentBullets, 10);
  // Once the taps stop, the pose must also end on the copy and not stay stuck on.
  Settle(90);
  ASSERT_TRUE(PumpUntil([&] { return !copy->GetBool("YoCharge"); }));
  EXPECT_FALSE(copy->GetBool("YoCharge"));

  const float x0 = mine->transform().position().x;
  On(a, [&] { a.engine->input().SetButton("Blink", true); });
  Pump(1);
  On(a, [&] { a.engine->input().SetButton("Blink", false); });
  Settle(60);
  // The trigger and the position may arrive in different frames, so the wait asks for both
  // together.
  ASSERT_TRUE(PumpUntil([&] {
    return copy->TriggerCount("Blink") >= 1 &&
           std::abs(copy->transform().position().x - mine->transform().position().x) < 0.2f;
  }));
  EXPECT_GE(copy->TriggerCount("Blink"), 1);
  // The distance is compared without its sign, so the check does not depend on which way the
  // fighter faces.
  EXPECT_NEAR(std::abs(mine->transform().position().x - x0), mine->blinkDistance, 0.3f);
  EXPECT_NEAR(copy->transform().position().x, mine->transform().position().x, 0.2f);
}

}  // namespace
}  // namespace bv::test
