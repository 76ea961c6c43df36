// Skill and point pick-ups in Level1: unlock, light, save, and hidden on the next entry.
#include "match/skill_views.h"
#include "progress/pickups.h"
#include "unlock_fixture.h"

namespace bv::test {
namespace {

// Follows one pick-up through its whole effect: flag, button light, lock, sound and save, then a
// second entry to the level. Skill 2 is checked alongside to show that nothing else changes.
TEST_F(UnlockTest, TouchingASkillPickupUnlocksLightsSavesAndItStaysGoneNextTime) {
  EnterLevel1();
  ASSERT_FALSE(record().b1);
  EXPECT_FALSE(Lit(1));
  EXPECT_TRUE(Obj("HUD/Controls/SkillBar/Page1/F1/Lock").activeSelf());
  GameObject* fighter = Spawn("LocalPlayer", {-8, 1});
  Touch(*fighter, Obj("SkillPickups/Skill1"));

  EXPECT_TRUE(record().b1);
  EXPECT_FALSE(record().b10) << "b1 is not a prefix match";
  EXPECT_TRUE(Lit(1));
  EXPECT_FALSE(Lit(2));
  EXPECT_FALSE(Obj("SkillPickups/Skill1").activeSelf());
  EXPECT_FALSE(Obj("HUD/Controls/SkillBar/Page1/F1/Lock").activeSelf());
  EXPECT_EQ(Plays("collect"), 1);
  EXPECT_TRUE(Saved().b1);

  // The next entry: the filter hides it, the others stay, the bar starts lit.
  EnterLevel1();
  EXPECT_FALSE(Obj("SkillPickups/Skill1").activeSelf());
  EXPECT_TRUE(Obj("SkillPickups/Skill2").activeSelf());
  EXPECT_TRUE(Lit(1));
  EXPECT_FALSE(Lit(2));
}

// Pick-up, flag and button are wired separately in the level data, so a slip could unlock one
// skill and light another. Pick-up k sits at index k - 1: skill 3 is pickups[2], must name "b3",
// point to button 3 and show "3".
TEST_F(UnlockTest, EveryLevel1PickupNamesItsOwnSkillAndButton) {
  EnterLevel1();
  auto* filter = Obj("SkillPickups").GetComponent<apaapaanini>();
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->levelBrapa, "Level1");
  auto pickups = filter->Pickups();
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(pickups[k - 1]);
    auto* p = pickups[k - 1]->GetComponent<jikadiamengenai>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->buttonapaini, "b" + std::to_string(k));
    EXPECT_EQ(p->buttonya.get(), &SkillButton(k));
    auto* look = pickups[k - 1]->GetComponent<SkillPickupLook>();
    ASSERT_TRUE(look && look->number);
    EXPECT_EQ(look->number->text, std::to_string(k));
  }
}

TEST_F(UnlockTest, EnteringWithFlagsSetHidesExactlyThosePickups) {
  // Flags 1 and 10 share a prefix, so a loose name match would hide the wrong pick-up. Skills 2 to
  // 9 must stay visible and unlit.
  record().b1 = record().b10 = true;
  record().b11 = true;  // Level2's: nothing in Level1
  EnterLevel1();
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Obj("SkillPickups/Skill" + std::to_string(k)).activeSelf(), k != 1 && k != 10);
    EXPECT_EQ(Lit(k), k == 1 || k == 10);
  }
}

TEST_F(UnlockTest, AnotherPlayersFighterPassesThroughPickups) {
  EnterLevel1();
  // The same spot and the same touches as for the local fighter, but spawned as "Player", so that
  // difference alone must keep the pick-ups from reacting.
  GameObject* remote = Spawn("Player", {-8, 1});
  Touch(*remote, Obj("SkillPickups/Skill1"));
  Touch(*remote, Obj("PointPickups/Point1"));
  EXPECT_FALSE(record().b1);
  EXPECT_EQ(record().currentScore, 0);
  EXPECT_TRUE(Obj("SkillPickups/Skill1").activeSelf());
  EXPECT_TRUE(engine->Find("PointPickups/Point1"));
  EXPECT_FALSE(Saved().b1);
}

TEST_F(UnlockTest, APointPickupAddsOnePointOnceAndIsNotSaved) {
  EnterLevel1();
  ASSERT_EQ(Obj("PointPickups").transform().childCount(), 12);
  GameObject* fighter = Spawn("LocalPlayer", {-8, 1});
  Touch(*fighter, Obj("PointPickups/Point1"));
  EXPECT_EQ(record().currentScore, 1) << "both colliders entered, one point";
  EXPECT_FALSE(engine->Find("PointPickups/Point1"));
  EXPECT_EQ(Plays("collect"), 1);
  // The point counts in memory at once, but the stored score stays 0 until something saves.
  EXPECT_EQ(Saved().currentScore, 0);
  // The next save from anywhere carries it.
  Touch(*fighter, Obj("SkillPickups/Skill2"));
  EXPECT_EQ(Saved().currentScore, 1);
  EXPECT_TRUE(Saved().b2);
}

TEST_F(UnlockTest, CollectingAnAlreadySetFlagStillPlaysHidesLightsAndSaves) {
  record().b3 = true;
  EnterLevel1();
  GameObject& pickup = Obj("SkillPickups/Skill3");
  pickup.SetActive(true);  // as if the filter had not run
  GameObject* fighter = Spawn("LocalPlayer", {-8, 1});
  // With the file gone first, finding it afterwards proves that this touch saved, even though the
  // flag was already set.
  std::filesystem::remove(saveFile());
  Touch(*fighter, pickup);
  EXPECT_FALSE(pickup.activeSelf());
  EXPECT_EQ(Plays("collect"), 1);
  EXPECT_TRUE(std::filesystem::exists(saveFile()));
}

// A name counts only if it is a lower-case b followed by a number from 1 to 100 with no leading
// zero and nothing after it. Anything else gives 0, which is free to mean "no flag" because skills
// start at 1.
TEST(SkillFlagNames, OnlyB1ToB100Name) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"b1", 1},  {"b10", 10}, {"b100", 100}, {"b37", 37}, {"b0", 0},  {"b101", 0}, {"B1", 0},
      {"b01", 0}, {"b", 0},    {"bx", 0},     {"b1 ", 0},  {"b-1", 0}, {"", 0},     {"b1000", 0}};
  for (auto& [name, n] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SkillOfFlagName(name), n);
  }
}

TEST_F(UnlockTest, APickupThatNamesNoFlagStillGoesAndSaves) {
  EnterLevel1();
  GameObject& pickup = Obj("SkillPickups/Skill4");
  // One past the last flag, so the pick-up has nothing to unlock.
  pickup.GetComponent<jikadiamengenai>()->buttonapaini = "b101";
  std::filesystem::remove(saveFile());
  GameObject* fighter = Spawn("LocalPlayer", {-8, 1});
  Touch(*fighter, pickup);
  EXPECT_FALSE(pickup.activeSelf());
  // The flag is chosen by buttonapaini and not by the object's name, so Skill4 neither sets b4 nor
  // lights its button here.
  EXPECT_FALSE(record().b4);
  EXPECT_FALSE(Lit(4));
  EXPECT_TRUE(std::filesystem::exists(saveFile()));
  EXPECT_TRUE(engine->log().Contains("names no skill flag", LogLevel::Warning));
}

}  // namespace
}  // namespace bv::test
