/*
 * Checks the fighter spawned as "stickman" against the skill tables and against the scene around
 * it. SetUp gives each test a new fighter that has already run thirty frames, and the tests reach
 * the progress record through gc. One test walks kSpawnHandlers and inspects the attack objects
 * without firing, another unlocks and fires every skill by its key, and the last two read the
 * labels and the scene dump.
 */
#include <gtest/gtest.h>

#include "combat/skill_table.h"
#include "fighter_fixture.h"
#include "level/bullet.h"
#include "platform/core/dump.h"

namespace bv::test {
namespace {

class StickmanTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    p = Spawn(0, "stickman");
    ASSERT_NE(p, nullptr);
    Frames(30);
  }
  PlayerController* p = nullptr;
};

// Every handler finds its attack object or template, with the class the table names and the tag
// the fighters read; no skill one-shots a full fighter or reaches across the level.
TEST_F(StickmanTest, EveryHandlerHasItsObjectClassTagAndAFairBalance) {
  for (const SpawnHandler& h : kSpawnHandlers) {
    SCOPED_TRACE(std::string(h.name));
    if (h.kind == HandlerKind::TriggerOnly) continue;
    const SkillObject* obj = p->Object(h.object);
    ASSERT_NE(obj, nullptr);
    GameObject* go = obj->object.get();
    Ref<GameObject> copy;
    // An Attack handler uses an object the fighter already has, while the other kinds hold a
    // template. Those are instantiated at height 30, away from the fighter, so that go has real
    // components to read.
    if (h.kind != HandlerKind::Attack) {
      ASSERT_NE(p->Anchor(AnchorName(h.anchor)), nullptr);
      copy = engine->Instantiate(obj->templ, {0, 30, 0});
      go = copy.get();
    }
    ASSERT_NE(go, nullptr);
    auto* b = dynamic_cast<ProjectileBase*>(go->GetComponentByName(ProjectileClassName(h.behaviour)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(go->tag, ProjectileClassName(h.behaviour));
    EXPECT_GE(b->BulletDamage, 1);
    EXPECT_LT(b->BulletDamage, p->MaxHealth);
    // Speed times lifetime is the distance flown: speed 10 for 2 gives 20 and passes, speed 13 for
    // 2 gives 26 and fails.
    if (h.behaviour != ProjectileClass::Bullet) {
      EXPECT_LE(b->BulletSpeed * b->LifeTime, 25);
    }
    if (copy) engine->DestroyImmediate(copy.get());
  }
}

// Fired one after the other, every skill acts without a complaint in the log.
TEST_F(StickmanTest, EverySkillFiresCleanly) {
  p->FireRate = 0.05f;
  for (int n = 1; n <= kSkillCount; ++n) {
    gc->Skill(n) = true;
    // Refilled every round, so exactly 4 left shows that this tap spent one bullet, whatever
    // earlier skills used.
    p->CurrentBullets = 5;
    p->transform().SetPosition({0, 0.95f, 0});
    Tap("F" + std::to_string(n));
    EXPECT_EQ(p->CurrentBullets, 4) << "skill " << n;
    const SpawnHandler* h = FindSpawnHandler(SkillRowOf(n).spawnCall);
    if (h->kind == HandlerKind::Copy) {
      EXPECT_GE(Copies(p->Object(h->object)->templ.name), 1) << "skill " << n;
    }
    Frames(8);
  }
  // Gives attacks and copies still in play time to finish, so a warning they log late is caught
  // too.
  Seconds(3);
  for (auto& line : engine->log().Captured()) EXPECT_LT(line.level, LogLevel::Warning) << line.text;
}

TEST_F(StickmanTest, OwnedCopyShowsItsLabelsAndChatInput) {
  EXPECT_EQ(p->gameObject().tag, "LocalPlayer");
  EXPECT_TRUE(p->showinput->activeSelf());
  EXPECT_FALSE(p->showbubblechat->activeSelf());
  EXPECT_EQ(p->playerLeveltxt->text, std::to_string(gc->playerLevel));
  EXPECT_EQ(p->AmmoMagazie->childCount(), 10);
}

TEST_F(StickmanTest, DumpShowsTheFightersState) {
  p->acceptstringnya("Hi");
  Frames(1);
  nlohmann::json dump = DumpScene(*engine);
  const nlohmann::json* pc = nullptr;
  // pc points into dump, so dump has to outlive the checks below.
  for (auto& o : dump["objects"])
    if (o.contains("behaviours") && o["behaviours"].contains("PlayerController"))
      pc = &o["behaviours"]["PlayerController"];
  ASSERT_NE(pc, nullptr) << dump.dump().substr(0, 400);
  for (const char* key : {"owner", "nickName", "tag", "position", "CurrentHealth", "CurrentBullets", "isDead",
                          "canMove", "canFire", "facingRight", "chargeBtn", "chargebtnbool", "NextFire",
                          "canBlink", "bubbleShown", "bubbleText", "nameLabel", "levelLabel"})
    EXPECT_TRUE(pc->contains(key)) << key;
  // The bubble is expected in lower case although "Hi" was sent.
  EXPECT_EQ((*pc)["bubbleText"], "hi");
  EXPECT_EQ((*pc)["bubbleShown"], true);
  EXPECT_EQ((*pc)["tag"], "LocalPlayer");
}

}  // namespace
}  // namespace bv::test
