#include <gtest/gtest.h>

#include "hazard_fixture.h"

namespace bv::test {
namespace {

class TrapDamageTest : public HazardTest {
 protected:
  void SetUp() override {
    HazardTest::SetUp();
    net->SetOfflineMode(true);
    net->CreateRoom("arena");
    Frames(1);
    p = Spawn(0);
    p->MaxHealth = 30;
    p->CurrentHealth = 30;
    Frames(30);
  }
  // A trap part of a tag, tall enough to cover both of the fighter's colliders, away from it.
  GameObject* Part(const std::string& tag) {
    return Make({{"name", "Part"},
                 {"tag", tag},
                 {"components",
                  {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                   {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {1, 3}}}}}},
                {-10, 1});
  }
  PlayerController* p = nullptr;
};

// The trap's damage comes once per contact with the fighter, however many of its colliders the
// part covers, and again on the next contact.
TEST_F(TrapDamageTest, APartHurtsOncePerContact) {
  struct Case {
    const char* tag;
    int32_t damage;
  } cases[] = {{"Ranjau1", 1}, {"Ranjau5", 5}, {"Ranjau10", 10}};
  for (auto& k : cases) {
    SCOPED_TRACE(k.tag);
    p->CurrentHealth = 30;
    Ref<GameObject> part = Part(k.tag);
    Frames(2);
    part->transform().SetPosition({p->transform().position().x, 1, 0});
    Frames(5);
    EXPECT_EQ(p->CurrentHealth, 30 - k.damage);
    part->transform().SetPosition({-10, 1, 0});
    Frames(3);
    part->transform().SetPosition({p->transform().position().x, 1, 0});
    Frames(5);
    EXPECT_EQ(p->CurrentHealth, 30 - 2 * k.damage);
    engine->Destroy(part.get());
    Frames(2);
  }
}

TEST_F(TrapDamageTest, InstantDeathPartKillsWithoutAHitEffect) {
  p->PlayerHit = {"test_fx_hit"};
  engine->content().AddTemplate("test_fx_hit", {{"name", "HitFx"}});
  Ref<GameObject> part = Part("Ranjau");
  Frames(2);
  part->transform().SetPosition({p->transform().position().x, 1, 0});
  Frames(10);
  EXPECT_TRUE(p->isDead);
  EXPECT_EQ(p->CurrentHealth, 0);
  EXPECT_EQ(Copies("HitFx"), 0);
}

}  // namespace
}  // namespace bv::test

namespace bv::test {
namespace {

// Level1's hammer hurts when its head comes down on the fighter, not as it is set off.
TEST_F(TrapDamageTest, HammerHurtsAtTheBottomOfItsSwing) {
  GameObject* hammer = engine->Instantiate("HammerTrap10", {0, 0, 0});
  ASSERT_TRUE(hammer);
  Transform* arm = hammer->transform().Find("Set/Arm");
  ASSERT_TRUE(arm);
  // At rest, as the fighter's attack hit boxes are between attacks.
  p->transform().Find("Hitbox1")->gameObject().SetActive(false);
  Frames(2);
  p->transform().SetPosition({0.1f, 0.9f, 0});
  float hitAt = 1000;
  for (int f = 0; f < 90 && hitAt == 1000; ++f) {
    Frames(1);
    if (p->CurrentHealth < 30) hitAt = arm->localRotation();
  }
  EXPECT_EQ(p->CurrentHealth, 20);
  EXPECT_LT(std::abs(hitAt), 30) << "the head hit at " << hitAt << " degrees";
}

}  // namespace
}  // namespace bv::test
