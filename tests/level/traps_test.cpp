/*
 * Moves fighters and tagged bodies into cannons, spring traps, switch boxes and breakable objects,
 * and checks what each entry sets off: shots, animator states, sounds, pieces and which of two
 * looks is shown. SetUp registers the templates that the hazards spawn, the builders place one
 * hazard each, and the tests move a body in and out with engine steps between, since an entry or
 * exit is noticed only while the engine runs. Balls, pieces and recorded sounds add up within a
 * test, so the tests that loop over cases clear away what the last case left.
 */
#include <gtest/gtest.h>

#include "hazard_fixture.h"
#include "level/breakable.h"
#include "level/bullet.h"
#include "level/cannon.h"
#include "level/ranjau.h"
#include "platform/anim/animator.h"

namespace bv::test {
namespace {

class TrapsTest : public HazardTest {
 protected:
  void SetUp() override {
    HazardTest::SetUp();
    auto& c = engine->content();
    // Without gravity a ball keeps the height of the muzzle. The life time of 30 is far beyond the
    // few seconds a test runs, so earlier balls are still there to be counted.
    c.AddTemplate("test_ball", {{"name", "Ball"},
                                {"layer", "ProjectileSolid"},
                                {"components",
                                 {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                                  {{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.2}},
                                  {{"type", "BulletCannon"}, {"BulletSpeed", 5}, {"LifeTime", 30}}}}});
    // Each piece has its own body and the root has none, so the launch of the pieces is read from
    // the children.
    c.AddTemplate("test_bits", {{"name", "Bits"},
                                {"children",
                                 {{{"name", "A"},
                                   {"layer", "ProjectileSolid"},
                                   {"components", {{{"type", "Rigidbody2D"}, {"gravityScale", 0}}}}},
                                  {{"name", "B"},
                                   {"layer", "ProjectileSolid"},
                                   {"components", {{{"type", "Rigidbody2D"}, {"gravityScale", 0}}}}}}}});
  }
  // This is the idle state: "On" hidden and "Off" shown. A hazard that is set off swaps the two,
  // and the hazards find them by these names.
  static Json Looks() { return {{{"name", "On"}, {"active", false}}, {{"name", "Off"}}}; }
  // The three show/hide hazards, each with a trigger area of 4 x 2 units above its origin (the
  // cannon's range reaches 4 units ahead of it).
  static Json Area(float offsetX = 0) {
    return {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {4, 2}}, {"offset", {offsetX, 1}}};
  }
  // The facing is the x scale of the root, so -1 mirrors everything below it: the area moves from
  // x 0..4 to -4..0 and the muzzle from 0.5 to -0.5.
  GameObject* Cannon(Vec2 at, float facing = 1) {
    Json children = Looks();
    children.push_back({{"name", "Muzzle"}, {"position", {0.5, 1}}});
    GameObject* go = Make({{"name", "Cannon"},
                           {"scale", {facing, 1}},
                           {"components",
                            {Area(2),
                             {{"type", "cannon"},
                              {"peluru", {{"template", "test_ball"}}},
                              {"peluruletak", {{"ref", "Muzzle"}}},
                              {"muncul", {{"ref", "On"}}},
                              {"tdkmuncul", {{"ref", "Off"}}}}}},
                           {"children", children}},
                          at);
    return go;
  }
  // The two flags choose the sounds "palu" and "sken". "isiranjau" holds the name of the animator
  // trigger to fire, which leads to "Sprung" from any state, so that state shows that the trap
  // went off.
  GameObject* Trap(Vec2 at, bool palu, bool sken) {
    Json anim = {{"type", "Animator"},
                 {"definition",
                  {{"parameters", {{{"name", "spring"}, {"type", "trigger"}}}},
                   {"layers",
                    {{{"name", "Base"},
                      {"default", "Still"},
                      {"states", {{{"name", "Still"}}, {{"name", "Sprung"}}}},
                      {"anyState", {{{"to", "Sprung"}, {"when", {{{"param", "spring"}}}}}}}}}}}}};
    return Make({{"name", "Trap"},
                 {"components",
                  {Area(),
                   anim,
                   {{"type", "ranjau"},
                    {"isiranjau", "spring"},
                    {"tipepalu", palu},
                    {"tipesken", sken},
                    {"muncul", {{"ref", "On"}}},
                    {"tdkmuncul", {{"ref", "Off"}}}}}},
                 {"children", Looks()}},
                at);
  }
  // Has the same area and looks as the trap but no animator and no sound flags, so the two can
  // share a test of their timing.
  GameObject* Box(Vec2 at) {
    return Make(
        {{"name", "SwitchBox"},
         {"components",
          {Area(), {{"type", "ubahbox"}, {"muncul", {{"ref", "On"}}}, {"tdkmuncul", {{"ref", "Off"}}}}}},
         {"children", Looks()}},
        at);
  }
  GameObject* Breakable(Vec2 at) {
    return Make({{"name", "Crystal"},
                 {"tag", "Breakable"},
                 {"components",
                  {{{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {1, 1}}},
                   {{"type", "breakableobject"}, {"brokenbits", {{"template", "test_bits"}}}}}}},
                at);
  }
  // A body of a tag that is moved into a breakable object.
  GameObject* Hitter(const std::string& tag, Vec2 at) {
    return Make({{"name", "Hitter"},
                 {"tag", tag},
                 {"layer", "Projectile"},
                 {"components",
                  {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                   {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {0.3, 0.3}}}}}},
                at);
  }
  // Reads the child's own active flag; the look must be the name of a direct child such as "On".
  bool Shown(GameObject* hazard, const char* look) {
    return hazard->transform().Find(look)->gameObject().activeSelf();
  }
};

TEST_F(TrapsTest, CannonFiresOneBallPerEntryOfTheLocalFighter) {
  GameObject* c = Cannon({0, 0});
  cannon* gun = c->GetComponent<cannon>();
  GameObject* me = StandIn(true);
  Frames(2);
  MoveTo(me, {3, 1});
  // At 0.3 s the look has already changed but the shot is still to come; the next wait ends at 0.5
  // s, just past it.
  Seconds(0.3f);
  EXPECT_TRUE(gun->munculed);
  EXPECT_TRUE(Shown(c, "On"));
  EXPECT_FALSE(Shown(c, "Off"));
  EXPECT_EQ(Copies("Ball"), 0);  // 0.4 s after the entry
  Seconds(0.2f);
  EXPECT_EQ(Copies("Ball"), 1);
  EXPECT_EQ(Plays("kurogane"), 1);
  Seconds(3);  // standing still inside: no second ball
  EXPECT_EQ(Copies("Ball"), 1);

  // The exit is what arms the cannon again, seen in telahtiba. Without it the fighter could stay
  // inside for any time and get no second ball.
  MoveTo(me, {-30, 30});
  Frames(3);
  EXPECT_TRUE(gun->telahtiba);
  MoveTo(me, {3, 1});
  Seconds(0.6f);
  EXPECT_EQ(Copies("Ball"), 2);
  EXPECT_EQ(Plays("kurogane"), 2);
}

TEST_F(TrapsTest, CannonLeftWithinItsDelayFiresAndThenSkipsTheNextEntry) {
  GameObject* c = Cannon({0, 0});
  cannon* gun = c->GetComponent<cannon>();
  GameObject* me = StandIn(true);
  Frames(2);
  MoveTo(me, {3, 1});
  // The fighter leaves at 0.2 s, before the shot at 0.4 s. The exit therefore arms the cannon
  // first and the shot then takes that back, which is why the flag is false at 0.6 s.
  Seconds(0.2f);
  MoveTo(me, {-30, 30});
  Seconds(0.4f);
  EXPECT_EQ(Copies("Ball"), 1);  // the pending shot still goes
  EXPECT_FALSE(gun->telahtiba);  // and disarms the cannon the exit had armed
  // This entry meets a disarmed cannon and fires nothing.
  MoveTo(me, {3, 1});
  Seconds(0.6f);
  EXPECT_EQ(Copies("Ball"), 1);
  // No shot is pending at this exit, so the arming lasts and the next entry fires.
  MoveTo(me, {-30, 30});
  Frames(3);
  MoveTo(me, {3, 1});
  Seconds(0.6f);
  EXPECT_EQ(Copies("Ball"), 2);
}

TEST_F(TrapsTest, CannonRangeAndFacing) {
  // The area reaches from the cannon to 4 units ahead. The spots that must not fire lie at least
  // 1.2 units outside it, so that the fighter's own width does not reach in.
  struct Case {
    const char* what;
    float facing;
    Vec2 fighter;
    bool fires;
  } cases[] = {
      {"ahead, facing right", 1, {3.5f, 1}, true},   {"behind, facing right", 1, {-1.5f, 1}, false},
      {"beyond the range", 1, {5.2f, 1}, false},     {"ahead, facing left", -1, {-3.5f, 1}, true},
      {"behind, facing left", -1, {1.5f, 1}, false},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    Ref<GameObject> c = Cannon({0, 0}, k.facing);
    Ref<GameObject> me = StandIn(true);
    Frames(2);
    MoveTo(me.get(), k.fighter);
    Seconds(0.6f);
    std::vector<GameObject*> balls;
    // Destroyed balls can still be in the list of objects, so they are left out here; otherwise a
    // ball of the previous case could be counted.
    for (auto& go : engine->objects())
      if (go->live() && !go->destroyed() && go->name == "Ball") balls.push_back(go.get());
    // Must be an ASSERT, since balls[0] is read below and does not exist when nothing was fired.
    ASSERT_EQ(balls.size(), k.fires ? 1u : 0u);
    if (k.fires) {
      Vec2 v = balls[0]->GetComponent<Rigidbody2D>()->velocity();
      // The ball's direction follows the mirrored scale: 5 for facing right, -5 for facing left.
      EXPECT_NEAR(v.x, 5 * k.facing, 1e-3);
      EXPECT_NEAR(balls[0]->transform().position().y, 1, 0.05);
      engine->Destroy(balls[0]);
    }
    engine->Destroy(c.get());
    engine->Destroy(me.get());
    Frames(2);
  }
}

// Nothing here reacts to another player's fighter: each client runs its hazards against its own.
TEST_F(TrapsTest, AnotherPlayersFighterSetsNothingOffOnThisClient) {
  // The hazards stand 10 units apart, so the fighter visits them one at a time. The trap has both
  // sounds on, so that a wrong set-off would also be heard.
  GameObject* c = Cannon({-10, 0});
  GameObject* t = Trap({0, 0}, true, true);
  GameObject* b = Box({10, 0});
  GameObject* crystal = Breakable({20, 0.5f});
  GameObject* other = StandIn(false);
  Frames(2);
  // The first stop is 3 units ahead of the cannon, the place where the own fighter does set it
  // off. Each stay of 0.6 s outlasts the cannon's delay of 0.4 s.
  for (Vec2 at : {Vec2{-7, 1}, Vec2{0, 1}, Vec2{10, 1}, Vec2{20, 0.5f}}) {
    MoveTo(other, at);
    Seconds(0.6f);
  }
  EXPECT_FALSE(c->GetComponent<cannon>()->munculed);
  EXPECT_EQ(Copies("Ball"), 0);
  EXPECT_FALSE(t->GetComponent<ranjau>()->munculed);
  EXPECT_FALSE(t->GetComponent<Animator>()->IsInState("Sprung"));
  EXPECT_FALSE(b->GetComponent<ubahbox>()->munculed);
  EXPECT_TRUE(crystal->activeSelf());
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(TrapsTest, TrapSpringsOnceForTheWholeFighterWithBothItsSounds) {
  GameObject* t = Trap({0, 0}, true, true);
  GameObject* me = StandIn(true);
  Frames(2);
  MoveTo(me, {0, 1});  // both of the fighter's colliders come in together
  Frames(3);
  EXPECT_TRUE(t->GetComponent<ranjau>()->munculed);
  EXPECT_TRUE(t->GetComponent<Animator>()->IsInState("Sprung"));
  // Comparing the whole list checks the order and also that each sound played once; a set-off for
  // each collider would give four entries.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"palu", "sken"}));
  EXPECT_TRUE(Shown(t, "On"));
  EXPECT_FALSE(Shown(t, "Off"));

  audio->ClearPlays();
  // With both flags off the trap is still set off but stays silent. Its area spans x 6 to 10,
  // clear of the first trap at -2 to 2.
  GameObject* quiet = Trap({8, 0}, false, false);
  Frames(2);
  MoveTo(me, {8, 1});
  Frames(3);
  EXPECT_TRUE(quiet->GetComponent<ranjau>()->munculed);
  EXPECT_TRUE(Sounds().empty());
}

// The reset is not cancelled by coming back: the hazard goes idle two seconds after the first
// exit, with the fighter standing in it.
TEST_F(TrapsTest, TrapAndBoxGoIdleTwoSecondsAfterTheFirstExit) {
  for (bool box : {false, true}) {
    SCOPED_TRACE(box ? "box" : "trap");
    Ref<GameObject> h = box ? Box({0, 0}) : Trap({0, 0}, false, true);
    // The two branches need a common pointer type, so both go up to Behaviour first. The cast down
    // is unchecked and relies on ubahbox and ranjau both deriving from ShowHideHazard.
    auto* look = static_cast<ShowHideHazard*>(box ? static_cast<Behaviour*>(h->GetComponent<ubahbox>())
                                                  : static_cast<Behaviour*>(h->GetComponent<ranjau>()));
    Ref<GameObject> me = StandIn(true);
    Frames(2);
    MoveTo(me.get(), {0, 1});
    Seconds(1);
    EXPECT_TRUE(look->munculed);  // standing in it keeps it set off
    // The two seconds count from this exit. The fighter is back after 1 s, the hazard is still set
    // off at 1.9 s, and it is idle at 2.1 s even though the fighter stands in it.
    MoveTo(me.get(), {-30, 30});
    Seconds(1);
    EXPECT_TRUE(look->munculed);
    MoveTo(me.get(), {0, 1});
    Seconds(0.9f);
    EXPECT_TRUE(look->munculed);
    Seconds(0.2f);
    EXPECT_FALSE(look->munculed);
    EXPECT_FALSE(Shown(h.get(), "On"));
    EXPECT_TRUE(Shown(h.get(), "Off"));
    // The fighter has not left since its return, so there is no entry that could set the hazard
    // off again.
    Seconds(3);
    EXPECT_FALSE(look->munculed);  // no new entry, no new set-off
    engine->Destroy(h.get());
    engine->Destroy(me.get());
    Frames(2);
  }
}

TEST_F(TrapsTest, BreakableBurstsOnProjectilesAndHeavyTrapParts) {
  // The tags are matched exactly, not by their beginning: "BulletStatic" and "BulletStatic1" break
  // the crystal but "BulletStatic2" does not, and "Ranjau10" does while "Ranjau5" does not.
  struct Case {
    const char* tag;
    bool breaks;
  } cases[] = {{"Bullet", true},         {"BulletStatic", true}, {"BulletStatic1", true}, {"Ranjau10", true},
               {"BulletStatic2", false}, {"Ranjau5", false},     {"Player", false}};
  for (auto& k : cases) {
    SCOPED_TRACE(k.tag);
    audio->ClearPlays();
    Ref<GameObject> crystal = Breakable({0, 3});
    Ref<GameObject> hit = Hitter(k.tag, {-5, 3});
    Frames(2);
    MoveTo(hit.get(), {0, 3});
    Frames(2);
    // Breaking switches the crystal off and does not destroy it, so the object can still be asked
    // for its active flag.
    EXPECT_EQ(crystal->activeSelf(), !k.breaks);
    EXPECT_EQ(Copies("Bits"), k.breaks ? 1 : 0);
    EXPECT_EQ(Plays("break"), k.breaks ? 1 : 0);
    // The pieces outlive the crystal and would be counted again in the next case.
    for (auto& go : engine->objects())
      if (go->name == "Bits") engine->Destroy(go.get());
    engine->Destroy(crystal.get());
    engine->Destroy(hit.get());
    Frames(2);
  }
}

TEST_F(TrapsTest, BreakableHitTwiceBreaksOnceAndItsPiecesFlyUp) {
  GameObject* crystal = Breakable({0, 3});
  GameObject* a = Hitter("BulletStatic", {-5, 3});
  GameObject* b = Hitter("Bullet", {5, 3});
  Frames(2);
  // No frame runs between the two moves, so the second hit arrives before the first could have
  // taken the crystal away in an earlier step.
  MoveTo(a, {0, 3});
  MoveTo(b, {0.1f, 3});  // both in the same physics step
  Frames(2);
  EXPECT_FALSE(crystal->activeSelf());
  EXPECT_EQ(Copies("Bits"), 1);
  EXPECT_EQ(Plays("break"), 1);
  GameObject* bits = nullptr;
  for (auto& go : engine->objects())
    if (go->live() && go->name == "Bits") bits = go.get();
  ASSERT_TRUE(bits);
  // The pieces appear at the crystal's x and not at that of a hitter.
  EXPECT_NEAR(bits->transform().position().x, 0, 1e-4);
  for (Transform* piece : bits->transform().children()) {
    // The velocity is only known to lie within a range. The pieces have no gravity, so it does not
    // change the upward speed in the frames since the break.
    Vec2 v = piece->gameObject().GetComponent<Rigidbody2D>()->velocity();
    EXPECT_GE(v.x, -2);
    EXPECT_LE(v.x, 2);
    EXPECT_GE(v.y, 5);
    EXPECT_LE(v.y, 10);
  }
  // Gone for the rest of the scene: a later hit finds nothing to break.
  MoveTo(a, {-5, 3});
  // The hitter was still at the crystal's place, so it has to leave and return for a new contact
  // to be possible.
  Frames(2);
  MoveTo(a, {0, 3});
  Frames(2);
  EXPECT_EQ(Copies("Bits"), 1);
  EXPECT_EQ(Plays("break"), 1);
}

}  // namespace
}  // namespace bv::test

namespace bv::test {
namespace {

// A fighter that dies inside a trap has its colliders switched off there and back on at a spawn
// point: its next entry sets the trap off again.
TEST_F(TrapsTest, FighterSwitchedOffInsideCountsAsGoneFromTheTrap) {
  // This trap has no animator and no looks, only the "sken" sound, so the number of plays tells
  // how often it was set off.
  GameObject* t =
      Make({{"name", "Trap"},
            {"components",
             {{{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {4, 2}}, {"offset", {0, 1}}},
              {{"type", "ranjau"}, {"tipesken", true}}}}});
  ranjau* trap = t->GetComponent<ranjau>();
  GameObject* me = StandIn(true);
  Frames(2);
  MoveTo(me, {0, 1});
  Frames(3);
  ASSERT_EQ(Plays("sken"), 1);
  // The colliders go off while the fighter is still in the trap, and frames run before it is
  // moved. The trap has to count this as an exit, because the colliders come back on only when the
  // fighter is far away.
  for (auto* c : me->GetComponents<Collider2D>()) c->SetEnabled(false);
  Frames(3);
  MoveTo(me, {-30, 30});
  for (auto* c : me->GetComponents<Collider2D>()) c->SetEnabled(true);
  // Longer than the two seconds after which the trap goes idle; it must be idle before the next
  // entry can set it off.
  Seconds(2.5f);
  EXPECT_FALSE(trap->munculed);
  MoveTo(me, {0, 1});
  Frames(3);
  EXPECT_TRUE(trap->munculed);
  EXPECT_EQ(Plays("sken"), 2);
}

}  // namespace
}  // namespace bv::test
