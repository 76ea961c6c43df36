/*
 * Builds small scenes from JSON, steps the engine by frames or seconds, and checks where decks,
 * riders, props and dropped objects end up and when timed objects vanish. The builder methods
 * return the root object; its children refer to each other by name, and the tests look them up
 * again with Find. Contacts and timers take effect as the engine steps, so tests run a few frames
 * after placing objects, move them, and run more frames before asserting. Expected times follow
 * from the speeds, rests and delays written into the JSON, so changing one of those numbers means
 * reworking the waits around it.
 */
#include <gtest/gtest.h>

#include "hazard_fixture.h"
#include "level/launcher.h"
#include "level/platform_mover.h"
#include "level/pushed_prop.h"
#include "level/reveal_area.h"
#include "level/timed_removal.h"
#include "platform/anim/animator.h"

namespace bv::test {
namespace {

class PlatformsTest : public HazardTest {
 protected:
  // A mover of a 4-unit deck between points at (x, 3) for each x given, starting at the first.
  GameObject* Mover(std::vector<float> xs, bool loop, float speed = 4, float rest = 0.5f) {
    // The points get the names P0, P1 and so on, and the refs repeat those names in the same
    // order, which makes the order of xs the order of travel.
    Json points = Json::array(), refs = Json::array();
    for (size_t i = 0; i < xs.size(); ++i) {
      points.push_back({{"name", "P" + std::to_string(i)}, {"position", {xs[i], 3}}});
      refs.push_back({{"ref", "P" + std::to_string(i)}});
    }
    // The deck is a sibling of the points, not their parent, so moving it leaves the points where
    // they are. It starts on the first point; with an empty xs it falls back to x 0.
    points.push_back({{"name", "Deck"},
                      {"tag", "MovingPlatform"},
                      {"layer", "Platform"},
                      {"position", {xs.empty() ? 0 : xs[0], 3}},
                      {"components", {{{"type", "BoxCollider2D"}, {"size", {4, 0.4}}}}}});
    return Make({{"name", "Mover"},
                 {"components",
                  {{{"type", "PlatformMover"},
                    {"platform", {{"ref", "Deck"}}},
                    {"myWaypoints", refs},
                    {"moveSpeed", speed},
                    {"waitAtWaypointTime", rest},
                    {"loop", loop}}}},
                 {"children", points}});
  }
  static float DeckX(GameObject* mover) { return mover->transform().Find("Deck")->position().x; }
};

TEST_F(PlatformsTest, MoverWithoutLoopStopsForGoodAtItsLastPoint) {
  GameObject* m = Mover({0, 4}, false);
  PlatformMover* pm = m->GetComponent<PlatformMover>();
  // The rest is 0.5 s and 4 units at speed 4 take 1 s, so the deck arrives about 1.5 s after the
  // start. The checks fall at 0.3 s (resting), 0.9 s (about x 1.6) and 1.6 s (arrived).
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(DeckX(m), 0);  // resting at the first point
  Seconds(0.6f);
  EXPECT_GT(DeckX(m), 0.5f);
  EXPECT_LT(DeckX(m), 4);
  Seconds(0.7f);
  EXPECT_FLOAT_EQ(DeckX(m), 4);
  EXPECT_FALSE(pm->_moving);
  // Long enough to catch an unwanted return: at 5.6 s in total a looping mover would be under way
  // again, near x 1.6.
  Seconds(4);
  EXPECT_FLOAT_EQ(DeckX(m), 4);
}

TEST_F(PlatformsTest, LoopingMoverGoesBackToItsFirstPointAfterTheRest) {
  GameObject* m = Mover({0, 4}, true);
  // Arrival is at about 1.5 s and the rest there lasts until about 2 s. The checks at 1.6 s and
  // 1.9 s see the deck waiting, the one at 2.5 s sees it halfway back, and by 3.5 s it has reached
  // x 0 again.
  Seconds(1.6f);
  EXPECT_FLOAT_EQ(DeckX(m), 4);
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(DeckX(m), 4);  // resting there
  Seconds(0.6f);
  EXPECT_LT(DeckX(m), 4);
  Seconds(1);
  EXPECT_FLOAT_EQ(DeckX(m), 0);
  EXPECT_TRUE(m->GetComponent<PlatformMover>()->_moving);
}

TEST_F(PlatformsTest, MoverWithoutPointsOrWithAMissingOneKeepsWorking) {
  GameObject* still = Mover({}, true);
  // The whole position is compared exactly, so even a small drift of a deck without points would
  // show.
  Vec3 at = still->transform().Find("Deck")->position();
  Seconds(2);
  EXPECT_EQ(still->transform().Find("Deck")->position(), at);

  // A point that is gone is left out; the others are still visited.
  GameObject* m = Mover({0, 4}, false);
  Ref<GameObject> gone = &m->transform().Find("P0")->gameObject();
  // P0 is destroyed before the engine is stepped again, so the mover sets out with a dead ref at
  // the head of its list. The deck already stands at x 0, which leaves x 4 as its one target.
  engine->DestroyImmediate(gone.get());
  Seconds(1.5f);
  EXPECT_FLOAT_EQ(DeckX(m), 4);
}

// A fighter standing on a moving platform rides it; one that jumps off stays where it jumped.
TEST_F(PlatformsTest, RiderIsCarriedAndLeftBehindWhenItJumpsOff) {
  net->SetOfflineMode(true);
  net->CreateRoom("arena");
  Frames(1);
  // Speed 2 over 12 units gives 6 s of travel without a rest. The two waits below take at most 2 s
  // and 1 s and the measured spans 1.3 s, so the deck is still moving at every check.
  GameObject* m = Mover({0, 12}, false, 2, 0);
  PlayerController* p = Spawn(0);
  // The deck's top is at 3 + 0.4 / 2 = 3.2, so the fighter starts above it and has to fall onto
  // it.
  p->transform().SetPosition({0, 4.2f, 0});
  Transform* deck = m->transform().Find("Deck");
  ASSERT_TRUE(p->gameObject().CompareTag("LocalPlayer"));
  // Riding works by parenting: the deck becomes the parent of a fighter that stands on it. The
  // loop waits for that instead of a fixed time, and the assertion after it reports a landing that
  // never came.
  for (int i = 0; i < 120 && p->transform().parent() != deck; ++i) Frames(1);
  ASSERT_EQ(p->transform().parent(), deck);
  float start = p->transform().position().x, deckStart = deck->position().x;
  Seconds(1);
  // Distances travelled are compared, not positions, because the fighter need not stand at the
  // deck's centre. The next check demands more than 1.5 of the expected 2 units, otherwise two
  // motionless objects would pass.
  EXPECT_NEAR(p->transform().position().x - start, deck->position().x - deckStart, 0.1f);
  EXPECT_GT(deck->position().x - deckStart, 1.5f);

  Tap("Jump");
  // Leaving the deck clears the parent. Both starting positions are then taken anew, so that the
  // ride before the jump does not count.
  for (int i = 0; i < 60 && p->transform().parent(); ++i) Frames(1);
  ASSERT_EQ(p->transform().parent(), nullptr);
  start = p->transform().position().x;
  deckStart = deck->position().x;
  Seconds(0.3f);
  // In 0.3 s the deck moves about 0.6 units on, while the fighter must keep its x: the jump takes
  // over none of the deck's sideways speed.
  EXPECT_GT(deck->position().x - deckStart, 0.5f);
  EXPECT_NEAR(p->transform().position().x, start, 0.1f);
}

class RevealTest : public PlatformsTest {
 protected:
  // A reveal area of 6 x 4 around (0, 3) hiding a platform at (0, 3) whose animator goes to
  // "gerak" on "geraklah" and to "kareg" on "kareglah".
  GameObject* Area() {
    // Both transitions start from any state, so a trigger works whether the plank is at rest, in
    // "gerak" or in "kareg".
    Json anim = {
        {"type", "Animator"},
        {"definition",
         {{"parameters",
           {{{"name", "geraklah"}, {"type", "trigger"}}, {{"name", "kareglah"}, {"type", "trigger"}}}},
          {"layers",
           {{{"name", "Base"},
             {"default", "Rest"},
             {"states", {{{"name", "Rest"}}, {{"name", "gerak"}}, {{"name", "kareg"}}}},
             {"anyState",
              {{{"to", "gerak"}, {"when", {{{"param", "geraklah"}}}}},
               {{"to", "kareg"}, {"when", {{{"param", "kareglah"}}}}}}}}}}}}};
    // The area spans x -3 to 3 and the plank x -1 to 1, which leaves room to stand in the area
    // without touching the plank. The area's collider sits on the root, outside "Hidden", so it
    // still notices fighters while the platform is inactive.
    return Make({{"name", "Reveal"},
                 {"components",
                  {{{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {6, 4}}},
                   {{"type", "scriptutkmenampakan"}, {"inilah", {{"ref", "Hidden"}}}}}},
                 {"children",
                  {{{"name", "Hidden"},
                    {"active", false},
                    {"children",
                     {{{"name", "Plank"},
                       {"components",
                        {{{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {2, 1}}},
                         anim,
                         {{"type", "platformpolaeh"}}}}}}}}}}},
                {0, 3});
  }
};

TEST_F(RevealTest, ShowsForTheOwnFighterAndHidesWhenLeftWhileSinking) {
  GameObject* r = Area();
  auto* area = r->GetComponent<scriptutkmenampakan>();
  GameObject& hidden = r->transform().Find("Hidden")->gameObject();
  GameObject* other = StandIn(false);
  GameObject* me = StandIn(true);
  Frames(2);
  // The other fighter goes in first, while nothing is shown yet; after the own fighter's entry its
  // lack of effect could not be seen.
  MoveTo(other, {2, 3});
  Frames(5);
  EXPECT_FALSE(area->munculed);
  EXPECT_FALSE(hidden.activeSelf());

  MoveTo(me, {2.5f, 3});  // in the area, off the plank
  Frames(3);
  EXPECT_TRUE(area->munculed);
  EXPECT_TRUE(hidden.activeSelf());
  Animator* anim = hidden.transform().Find("Plank")->gameObject().GetComponent<Animator>();
  MoveTo(me, {0, 3});  // onto the plank
  Frames(3);
  EXPECT_TRUE(anim->IsInState("gerak"));
  MoveTo(me, {2.5f, 3});  // off it while it is in "gerak": it sinks but stays
  Frames(3);
  EXPECT_TRUE(anim->IsInState("kareg"));
  EXPECT_TRUE(area->munculed);
  MoveTo(me, {0, 3});
  Frames(3);
  // Play sets the state directly, without a trigger. The state at the moment of leaving decides
  // the outcome: leaving in "gerak" starts the sinking, leaving in "kareg" hides the platform.
  anim->Play("kareg");  // sinking with the fighter on it
  Frames(1);
  // x 2.5 is still inside the area, so it is leaving the plank that hides the platform, not
  // leaving the area.
  MoveTo(me, {2.5f, 3});
  Frames(3);
  EXPECT_FALSE(area->munculed);
  EXPECT_FALSE(hidden.activeSelf());

  MoveTo(me, {-20, 20});  // back into the area: shown again, from the start
  Frames(2);
  MoveTo(me, {2.5f, 3});
  Frames(3);
  EXPECT_TRUE(hidden.activeSelf());
  // The same animator pointer is used as before the hiding, since the platform was switched off
  // and not destroyed. It must reach "gerak" again although it was hidden in "kareg".
  MoveTo(me, {0, 3});
  Frames(3);
  EXPECT_TRUE(anim->IsInState("gerak"));
}

TEST_F(PlatformsTest, OnlyAHitBoxPushesAProp) {
  struct Case {
    const char* tag;
    bool pushed;
  } cases[] = {{"Bullet", true}, {"BulletStatic", false}, {"LocalPlayer", false}};
  for (auto& k : cases) {
    SCOPED_TRACE(k.tag);
    // With gravity off, the force is the one source of velocity. The third number of "forced" has
    // no part in the 2D velocity checked below.
    Ref<GameObject> prop = Make({{"name", "Barrel"},
                                 {"components",
                                  {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                                   {{"type", "CircleCollider2D"}, {"radius", 0.5}},
                                   {{"type", "adforce"}, {"forced", {100, 50, 7}}}}}},
                                {0, 5});
    Ref<GameObject> hit = Make({{"name", "Hit"},
                                {"tag", k.tag},
                                {"layer", "Projectile"},
                                {"components",
                                 {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                                  {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {0.3, 0.3}}}}}},
                               {-5, 5});
    Frames(2);
    // The hit box then spans x -0.65 to -0.35 and so overlaps the prop's left edge at -0.5. Being
    // a trigger, it cannot shove the prop by collision, so a tag that does not push must leave the
    // velocity at zero.
    MoveTo(hit.get(), {-0.5f, 5});
    Frames(3);
    Vec2 v = prop->GetComponent<Rigidbody2D>()->velocity();
    if (k.pushed) {
      // One physics step of the force on a body of mass 1.
      EXPECT_NEAR(v.x, 100 * 0.02f, 0.05f);
      EXPECT_NEAR(v.y, 50 * 0.02f, 0.05f);
    } else {
      EXPECT_NEAR(v.x, 0, 1e-4);
      EXPECT_NEAR(v.y, 0, 1e-4);
    }
    // Both objects go before the next case, which puts its own pair at the same spots.
    engine->Destroy(prop.get());
    engine->Destroy(hit.get());
    Frames(2);
  }
}

class LauncherTest : public PlatformsTest {
 protected:
  GameObject* Launcher(float first) {
    engine->content().AddTemplate("test_rock", {{"name", "Rock"}});
    // The mouth is a child at (1, -1) of a chute at (3, 8), so drops appear at (4, 7). The
    // parameter sets only the delay before the first drop.
    return Make({{"name", "Chute"},
                 {"components",
                  {{{"type", "luncurkan"},
                    {"destroydia", {{"template", "test_rock"}}},
                    {"dimana", {{"ref", "Mouth"}}},
                    {"intnya", first}}}},
                 {"children", {{{"name", "Mouth"}, {"position", {1, -1}}}}}},
                {3, 8});
  }
};

TEST_F(LauncherTest, OfflineDropsAfterItsDelayAndThenEveryFifteenSeconds) {
  net->SetOfflineMode(true);
  Launcher(2);
  std::vector<double> at;
  // 33 s at 60 frames a second covers the drops due at 2, 17 and 32 s and ends before a fourth at
  // 47 s. Comparing the count around each single frame dates a drop to the frame, hence the
  // tolerance of 2.5 frames.
  for (int f = 0; f < 60 * 33; ++f) {
    int before = Copies("Rock");
    Frames(1);
    if (Copies("Rock") > before) at.push_back(engine->time().time);
  }
  ASSERT_EQ(at.size(), 3u);
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], 2 + 15.0 * i, 2.5 / 60) << i;
  // The rock template has no body, so each rock is still where it was dropped.
  for (auto& go : engine->objects()) {
    if (go->live() && go->name == "Rock") {
      EXPECT_EQ(go->transform().position(), Vec3(4, 7, 0));
    }
  }
}

TEST_F(LauncherTest, NotOfflineItDropsNothing) {
  ASSERT_FALSE(net->offlineMode());
  Launcher(0.5f);
  // Longer than the first delay plus one whole interval, 0.5 + 15 s, so neither a first nor a
  // repeated drop could be missed.
  Seconds(20);
  EXPECT_EQ(Copies("Rock"), 0);
}

TEST_F(PlatformsTest, TimedRemovalAfterItsDelay) {
  // The first case sets no time, so its 0.3 s is the component's own default.
  struct Case {
    Json component;
    float seconds;
  } cases[] = {{{{"type", "DestroyByTime"}}, 0.3f},
               {{{"type", "DestroyByTime"}, {"destroyTime", 1.5}}, 1.5f},
               {{{"type", "DestroyGameObject"}, {"timeToDestroy", 0.8}}, 0.8f}};
  for (auto& k : cases) {
    SCOPED_TRACE(k.component.dump());
    Ref<GameObject> fx = Make({{"name", "Fx"}, {"components", {k.component}}});
    Frames(1);
    // The object must exist 0.05 s before its time and be gone 0.05 s after it. The Ref itself
    // tells: it turns false once its object is destroyed.
    Seconds(k.seconds - 0.05f);
    EXPECT_TRUE(fx);
    Seconds(0.1f);
    EXPECT_FALSE(fx);
  }
}

}  // namespace
}  // namespace bv::test
