// A skill's look in the fight: a fired projectile gets its halo and a trail that follows it and,
// when it ends, a burst where it was; a held strike flashes where it lands; all of it goes again.
#include <gtest/gtest.h>

#include "combat/skill_fx.h"
#include "fighter_fixture.h"
#include "platform/render/particles.h"

namespace bv::test {
namespace {

class SkillFxTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    p = Spawn();
    Frames(30);
    p->CurrentBullets = 5;
  }
  GameObject* Find(const std::string& name) {
    for (auto& go : engine->objects())
      if (go->live() && !go->destroyed() && go->name == name) return go.get();
    return nullptr;
  }
  PlayerController* p = nullptr;
};

TEST_F(SkillFxTest, AFiredProjectileLeavesATrailInItsColourAndBurstsWhereItEnds) {
  gc->Skill(5) = true;
  Tap("F5");
  GameObject* bolt = Find("Bolt");
  ASSERT_TRUE(bolt);
  const SkillFxLook* look = SkillFxTable::Of(*engine)->ForSkill(5);
  ASSERT_TRUE(look);
  EXPECT_EQ(bolt->transform().childCount(), 1);  // the halo: the bolt has no picture of its own
  GameObject* trail = Find("SkillTrail");
  ASSERT_TRUE(trail);
  Frames(20);
  auto* bits = trail->GetComponent<SkillTrail>();
  ASSERT_TRUE(bits);
  EXPECT_GE(bits->bitCount(), 2);
  EXPECT_LE(bits->bitCount(), SkillTrail::kMaxBits);
  // In the skill's colour family: the same hue, lightened.
  EXPECT_GE(bits->color.r, look->color.r);
  EXPECT_GE(bits->color.g, look->color.g);
  EXPECT_GE(bits->color.b, look->color.b);
  EXPECT_GT(bits->color.a, 0.5f);
  EXPECT_NEAR(trail->transform().position().x, bolt->transform().position().x, 0.01);
  // The bolt lives 2 s; its end effect appears where it was, and everything goes soon after.
  Vec3 last;
  int frames = 0;
  while (Find("Bolt") && frames++ < 200) {
    last = Find("Bolt")->transform().position();
    Frames(1);
  }
  ASSERT_FALSE(Find("Bolt"));
  Frames(1);
  GameObject* end = Find("SkillEnd");
  ASSERT_TRUE(end);
  EXPECT_NEAR(end->transform().position().x, last.x, 0.5);
  EXPECT_GT(end->GetComponent<ParticleSystem>()->particleCount(), 5);
  for (int f = 0; f < 60 && (Find("SkillEnd") || Find("SkillTrail") || Find("SkillFlash")); ++f) Frames(1);
  EXPECT_FALSE(Find("SkillEnd"));
  EXPECT_FALSE(Find("SkillTrail"));
  EXPECT_FALSE(Find("SkillFlash"));
}

TEST_F(SkillFxTest, AHeldStrikeFlashesWhereItLandsAndFadesAway) {
  gc->Skill(1) = true;
  Tap("F1");
  GameObject* strike = Find("SkillStrike");
  ASSERT_TRUE(strike);
  GameObject* hitbox = Find("Hitbox1");
  ASSERT_TRUE(hitbox);
  EXPECT_NEAR(strike->transform().position().x, hitbox->transform().position().x, 0.01);
  EXPECT_GT(strike->GetComponent<ParticleSystem>()->particleCount(), 5);
  ASSERT_TRUE(Find("SkillFlash"));
  const float before = Find("SkillFlash")->transform().localScale().x;
  Frames(6);
  ASSERT_TRUE(Find("SkillFlash"));
  EXPECT_GT(Find("SkillFlash")->transform().localScale().x, before);  // it swells as it fades
  Frames(30);
  EXPECT_FALSE(Find("SkillStrike"));
  EXPECT_FALSE(Find("SkillFlash"));
}

}  // namespace
}  // namespace bv::test
