/*
 * Drives a fighter through simulated input and reads back its velocity, facing, chat bubble and
 * rope after a number of frames. Input set on the engine stays in force until the test changes it,
 * so frames run after each change to let it take effect. Most tests first run frames so the
 * fighter can land. The rope tests add their own hook templates and check both the mouse rope of
 * the fighter and the separate keyboard hook.
 */
#include <gtest/gtest.h>

#include "fighter_fixture.h"

namespace bv::test {
namespace {

// The threshold is strict and the speed does not scale with the axis: 0.5 gives 0, while 0.51 and
// 1 both give 6.
TEST_F(FighterTest, HorizontalAxisMovesOnlyBeyondHalf) {
  struct Case {
    float axis;
    float vx;
  } cases[] = {{0.5f, 0}, {-0.5f, 0}, {0.51f, 6}, {-0.6f, -6}, {1, 6}, {0, 0}};
  PlayerController* p = Spawn();
  Frames(30);
  for (auto& c : cases) {
    engine->input().SetAxis("Horizontal", c.axis);
    Frames(3);
    EXPECT_FLOAT_EQ(p->m_Body->velocity().x, c.vx) << "axis " << c.axis;
  }
}

TEST_F(FighterTest, JumpOnlyFromTheGroundKeepingHorizontalSpeed) {
  PlayerController* p = Spawn();
  Frames(30);
  ASSERT_TRUE(p->m_IsGrounded);
  engine->input().SetAxis("Horizontal", 1);
  Frames(3);
  Tap("Jump");
  Frames(2);
  EXPECT_FLOAT_EQ(p->m_Body->velocity().x, 6);
  EXPECT_GT(p->m_Body->velocity().y, 5);
  Frames(5);
  ASSERT_FALSE(p->m_IsGrounded);
  // Read just before the second press: gravity alone must lower the speed, whereas a second jump
  // would raise it.
  float vy = p->m_Body->velocity().y;
  Tap("Jump");  // in the air: nothing
  EXPECT_LT(p->m_Body->velocity().y, vy);
}

TEST_F(FighterTest, ChargingInTheAirLeavesJumpAndGroundedAlone) {
  PlayerController* p = Spawn();
  // Starts well above the floor, so the fighter is still falling throughout the few frames the
  // test runs.
  p->transform().SetPosition({0, 8, 0});
  Frames(2);
  int jumps = p->TriggerCount("Jump");
  EXPECT_GT(jumps, 0);  // falling fires "Jump" every frame
  p->CurrentBullets = 0;
  Tap("Charge");
  ASSERT_TRUE(p->chargebtnbool);
  // Counted again once charging has begun, because falling kept adding triggers up to that point.
  // From here five more frames must add none.
  jumps = p->TriggerCount("Jump");
  Frames(5);
  EXPECT_EQ(p->TriggerCount("Jump"), jumps);
}

TEST_F(FighterTest, FacingFollowsTravelAndFlipsTheOverheadRects) {
  PlayerController* p = Spawn();
  Frames(20);
  engine->input().SetAxis("Horizontal", -1);
  Frames(3);
  EXPECT_FALSE(p->facingRight);
  EXPECT_FLOAT_EQ(p->transform().localScale().x, -1);
  EXPECT_FLOAT_EQ(p->PlayerNameRect->localScale().x, -1);
  EXPECT_FLOAT_EQ(p->AmmoMagazineRect->localScale().x, -1);
  // Releasing the axis must not reset the facing to the right.
  engine->input().SetAxis("Horizontal", 0);
  Frames(5);
  EXPECT_FALSE(p->facingRight);  // keeps facing the way it last moved
  EXPECT_FLOAT_EQ(p->transform().localScale().x, -1);
}

// No axis is set, so the turn comes from the scale alone: at 1.2 the fighter ends up facing left
// with a negative x scale.
TEST_F(FighterTest, NonUnitScaleTurnsLeftAtRest) {
  PlayerController* p = Spawn();
  p->transform().SetLocalScale({1.2f, 1.2f, 1});
  Frames(20);
  EXPECT_FALSE(p->facingRight);
  EXPECT_LT(p->transform().localScale().x, 0);
}

TEST_F(FighterTest, BubbleComesDownOnceWhenTheFighterMoves) {
  PlayerController* p = Spawn();
  Frames(20);
  // The text is shown in lower case, so "Hello THERE" is expected as "hello there".
  p->acceptstringnya("Hello THERE");
  Frames(1);
  EXPECT_TRUE(p->showbubblechat->activeSelf());
  EXPECT_EQ(p->inilah->text, "hello there");
  engine->input().SetAxis("Horizontal", 1);
  Frames(5);
  EXPECT_FALSE(p->showed);
  EXPECT_FALSE(p->showbubblechat->activeSelf());
  EXPECT_TRUE(p->hasexd);
  engine->input().SetAxis("Horizontal", 0);
  Frames(10);
  EXPECT_FALSE(p->showbubblechat->activeSelf());  // standing still does not bring it back
}

// A click attaches the rope when it hits a body within reach. The first hook is about 13 units
// above the fighter and too far; the ledge has a collider but no Rigidbody2D, so there is nothing
// to connect the joint to.
TEST_F(FighterTest, RopeAttachesOnlyToBodiesInReachAndReelsIn) {
  engine->content().AddTemplate(
      "test_hook",
      {{"name", "Hook"},
       {"layer", "Platform"},
       {"components",
        {{{"type", "Rigidbody2D"}, {"bodyType", "static"}}, {{"type", "BoxCollider2D"}, {"size", {1, 1}}}}}});
  engine->content().AddTemplate("test_ledge",
                                {{"name", "Ledge"},
                                 {"layer", "Platform"},
                                 {"components", {{{"type", "BoxCollider2D"}, {"size", {1, 1}}}}}});
  PlayerController* p = Spawn();
  Frames(20);
  engine->Instantiate("test_hook", {0, 14, 0});   // out of reach
  engine->Instantiate("test_ledge", {-5, 5, 0});  // no body
  Frames(1);
  p->getmousebtndown({0, 14, 0});
  EXPECT_FALSE(p->joint->enabled());
  p->getmousebtndown({-5, 5, 0});
  EXPECT_FALSE(p->joint->enabled());

  // From a fighter standing near (0, 1) this hook is about 5.8 units away, measured to its centre,
  // which is why the length below must exceed 5.
  engine->Instantiate("test_hook", {3, 6, 0});
  Frames(1);
  p->getmousebtndown({3, 6, 0});
  ASSERT_TRUE(p->joint->enabled());
  EXPECT_TRUE(p->line->enabled());
  // Taken before another frame runs, so the ten frames that follow account for exactly ten steps
  // of reeling.
  float len = p->joint->distance;
  EXPECT_GT(len, 5);
  Frames(10);
  EXPECT_NEAR(p->joint->distance, len - 10 * p->step, 1e-3);
  p->getmousebtnup();
  EXPECT_FALSE(p->joint->enabled());
  EXPECT_FALSE(p->line->enabled());
}

}  // namespace
}  // namespace bv::test

namespace bv::test {
namespace {

TEST_F(FighterTest, KeyboardHookThrowsAtThePointerAndReelsToHalfAUnit) {
  engine->content().AddTemplate(
      "test_anchor",
      {{"name", "Anchor"},
       {"layer", "Platform"},
       {"components",
        {{{"type", "Rigidbody2D"}, {"bodyType", "static"}}, {{"type", "BoxCollider2D"}, {"size", {1, 1}}}}}});
  // The mask names the same layer as the anchor, so the throw can hit it. Zero gravity keeps the
  // hooker from falling away before E is pressed.
  engine->content().AddTemplate("test_hooker", {{"name", "Hooker"},
                                                {"components",
                                                 {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                                                  {{"type", "DistanceJoint2D"}},
                                                  {{"type", "LineRenderer"}},
                                                  {{"type", "grapplinghook"}, {"mask", {"Platform"}}}}}});
  engine->Instantiate("test_anchor", {2, 5, 0});
  GameObject* h = engine->Instantiate("test_hooker", {0, 4, 0});
  Frames(2);
  auto* joint = h->GetComponent<DistanceJoint2D>();
  EXPECT_FALSE(joint->enabled());
  engine->input().SetPointer({2, 5}, false);  // no camera: screen and world coincide
  engine->input().SetKey("E", true);
  Frames(1);
  ASSERT_TRUE(joint->enabled());
  EXPECT_TRUE(h->GetComponent<LineRenderer>()->enabled());
  // Starting about 2.2 units from the anchor's centre, three seconds are enough to finish reeling.
  // The rope stops on the first step that reaches 0.5 or less, so the final length lies slightly
  // below 0.5, and the lower bound shows that it did not keep shrinking.
  Seconds(3);
  EXPECT_LE(joint->distance, 0.5f);
  EXPECT_GT(joint->distance, 0.47f);
  // The hook holds while E is down; letting go releases the joint and hides the line.
  engine->input().SetKey("E", false);
  Frames(1);
  EXPECT_FALSE(joint->enabled());
  EXPECT_FALSE(h->GetComponent<LineRenderer>()->enabled());
}

}  // namespace
}  // namespace bv::test
