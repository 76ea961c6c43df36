/*
 * Launches projectiles in the physics scene and checks what ends them, whom they hurt and what
 * they leave behind. Launch and Block register a template, create an object from it and hand it
 * back; Launch also calls Initialize, which gives the projectile its direction and, except for
 * BulletCannon, its owner. The tests then run frames and look at the outcome. Objects that may be
 * destroyed meanwhile are held in a Ref, which turns empty when its object is gone, where a raw
 * pointer would dangle.
 */
#include <gtest/gtest.h>

#include "../player/fighter_fixture.h"
#include "level/bullet.h"
#include "level/homing_missile.h"

namespace bv::test {
namespace {

class ProjectileTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    engine->content().AddTemplate("test_spark", {{"name", "Spark"}});
  }
  // A projectile of a class at (x, y), launched with direction by player owner.
  GameObject* Launch(const std::string& cls, bool trigger, Vec2 at, float direction, int owner = 1,
                     float lifeTime = 10) {
    // The counter outlives the call and the test, so each launch registers its own template name
    // and never meets one made with other settings.
    static int n = 0;
    std::string name = "test_proj_" + std::to_string(++n);
    Json behaviour = {{"type", cls},
                      {"BulletSpeed", 10},
                      {"LifeTime", lifeTime},
                      {"DestroyEffect", {{"template", "test_spark"}}}};
    if (cls != "BulletCannon") behaviour["BulletDamage"] = 1;
    engine->content().AddTemplate(
        name, {{"name", "Proj"},
               {"tag", cls},
               {"layer", "Projectile"},
               {"components",
                {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                 {{"type", "BoxCollider2D"}, {"isTrigger", trigger}, {"size", {0.3, 0.3}}},
                 behaviour}}});
    GameObject* go = engine->Instantiate(name, {at.x, at.y, 0});
    if (!go) ADD_FAILURE() << "no projectile";
    // BulletCannon takes a direction and no owner. The cast in the other branch is unchecked, so
    // cls must name a class derived from LaunchedProjectile.
    if (cls == "BulletCannon")
      go->GetComponent<BulletCannon>()->Initialize(direction);
    else
      static_cast<LaunchedProjectile*>(go->GetComponentByName(cls))->Initialize(direction, PlayerRef(owner));
    return go;
  }
  // The block is 3 high and centred at y = 4, so it spans 2.5 to 5.5 and stands in the way of a
  // projectile launched at height 4.
  GameObject* Block(const std::string& tag, float x) {
    static int n = 0;
    std::string name = "test_block_" + std::to_string(++n);
    engine->content().AddTemplate(
        name,
        {{"name", "Block"}, {"tag", tag}, {"components", {{{"type", "BoxCollider2D"}, {"size", {0.5, 3}}}}}});
    return engine->Instantiate(name, {x, 4, 0});
  }
};

// Which solid objects end which launched class.
TEST_F(ProjectileTest, SolidObjectsEndTheClassesThatStopOnThem) {
  struct Case {
    const char* cls;
    const char* tag;
    bool ends;
  } cases[] = {
      {"BulletStatic1", "Wall", true},
      {"BulletStatic1", "Platform", true},
      {"BulletStatic1", "MovingPlatform", true},
      {"BulletStatic1", "Breakable", false},
      {"BulletStatic2", "Platform", false},
      {"BulletStatic2", "MovingPlatform", true},
      {"BulletStatic2", "Box", true},
      {"BulletStatic", "Wall", false},
      {"BulletNew", "Ground", true},
      {"BulletCannon", "Wall", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " on " + c.tag);
    Ref<GameObject> p = Launch(c.cls, false, {0, 4}, 1);
    Ref<GameObject> b = Block(c.tag, 2);
    // The block's near face is at 1.75 and the projectile reaches 0.15 ahead of its centre, so
    // they meet after 1.6 units, or 0.16 seconds at speed 10.
    Frames(30);
    EXPECT_EQ(!p, c.ends);
    // A survivor is removed by hand so that it cannot meet the next case's block.
    if (p) engine->Destroy(p.get());
    engine->Destroy(b.get());
    Frames(1);
  }
}

// A launched projectile passes through its own fighter; the classes that stop on fighters end at
// another player's, and that fighter is hurt either way.
TEST_F(ProjectileTest, OwnFighterIsPassedAndAnotherPlayersIsHit) {
  struct Case {
    const char* cls;
    bool endsAtOther;
  } cases[] = {{"BulletStatic1", true}, {"BulletStatic2", true}, {"BulletStatic", false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.cls);
    PlayerController* a = Spawn(0);
    PlayerController* b = Spawn(4);
    // The distinct player references are what tell the owner, 1, from the other fighter; the
    // launch below names player 1.
    a->m_Player = PlayerRef(1);
    b->m_Player = PlayerRef(2);
    Frames(10);
    Ref<GameObject> p = Launch(c.cls, true, {-1.5f, 1}, 1, 1);
    Frames(45);  // 10 units per second: through a at 0, into b at 4
    EXPECT_EQ(a->CurrentHealth, a->MaxHealth);
    EXPECT_EQ(b->CurrentHealth, b->MaxHealth - 1);
    EXPECT_EQ(a->TriggerCount("IsHurting"), 0);
    EXPECT_EQ(b->TriggerCount("IsHurting"), 1);
    EXPECT_EQ(!p, c.endsAtOther);
    for (auto* go : {&a->gameObject(), &b->gameObject()}) engine->Destroy(go);
    if (p) engine->Destroy(p.get());
    Frames(1);
  }
}

TEST_F(ProjectileTest, LeftwardLaunchMirrorsAndLifetimeLeavesTheEffect) {
  Ref<GameObject> p = Launch("BulletStatic", true, {0, 4}, -1, 1, 0.5f);
  EXPECT_FLOAT_EQ(p->transform().localScale().x, -1);
  Frames(2);
  EXPECT_LT(p->GetComponent<Rigidbody2D>()->velocity().x, -9.9f);
  // With the two frames before, 22 have passed and the half second is not over; the 15 that follow
  // take it past the end, and only then may the spark appear.
  Frames(20);
  ASSERT_TRUE(p);
  EXPECT_EQ(Copies("Spark"), 0);
  Frames(15);
  EXPECT_FALSE(p);
  EXPECT_EQ(Copies("Spark"), 1);
}

TEST_F(ProjectileTest, SceneLoadLeavesNoEffectsBehind) {
  Launch("BulletStatic", true, {0, 4}, 1);
  // The projectile is still in flight here, so the load removes it without a hit or an expired
  // lifetime, and no effect may follow.
  ASSERT_TRUE(engine->LoadSceneNow("test_arena"));
  EXPECT_EQ(Copies("Spark"), 0);
}

TEST_F(ProjectileTest, HitBoxMirrorsOnEveryCallAndSparksOnOtherFighters) {
  PlayerController* a = Spawn(0);
  PlayerController* b = Spawn(1.0f);
  a->m_Player = PlayerRef(1);
  b->m_Player = PlayerRef(2);
  Bullet* box = a->gameObject().transform().Find("Hitbox1")->gameObject().GetComponent<Bullet>();
  box->DestroyEffect = {"test_spark"};
  box->Initialize(-1, PlayerRef(1));
  // Each call with -1 flips the current scale instead of setting it: 1 becomes -1, then 1 again,
  // which is why the check below expects 1.
  box->Initialize(-1, PlayerRef(1));
  EXPECT_FLOAT_EQ(box->transform().localScale().x, 1);
  Frames(5);
  EXPECT_EQ(Copies("Spark"), 1);  // b touched it; a, its owner, did not count
  EXPECT_TRUE(box->gameObject().live());
  EXPECT_EQ(b->CurrentHealth, b->MaxHealth - 1);
}

TEST_F(ProjectileTest, MissileTurnsTowardsItsTargetAndSurvivesOnlyStatic2) {
  PlayerController* me = Spawn(0);
  (void)me;
  engine->content().AddTemplate("test_missile",
                                {{"name", "Missile"},
                                 {"components",
                                  {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                                   {{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.2}},
                                   {{"type", "homingMissile"}}}}});
  // Heading right, target up and to the left of the heading: counter-clockwise.
  GameObject* m = engine->Instantiate("test_missile", {-6, -3, 0});
  Frames(3);
  EXPECT_GT(m->GetComponent<Rigidbody2D>()->angularVelocity(), 0);

  Ref<GameObject> missile = m;
  Ref<GameObject> s2 = Launch("BulletStatic2", true, {-6, -3}, 1, 2);
  // Stopped on the spot where the missile started, so that the two overlap while the frames run.
  s2->GetComponent<Rigidbody2D>()->SetVelocity({0, 0});
  Frames(3);
  EXPECT_TRUE(missile);
  // Uses the missile's present position, since it has been moving since it was created.
  Launch("BulletStatic", true, missile->transform().position().xy(), 1, 2);
  Frames(3);
  EXPECT_FALSE(missile);
}

}  // namespace
}  // namespace bv::test
