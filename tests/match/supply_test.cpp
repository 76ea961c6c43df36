/*
 * Checks supply crates from the random draws to the pickup. The draw tests call the free functions
 * with seeded generators, so their results repeat from run to run. The fixture tests build crates,
 * falling bodies and managers from data, let game time pass, and then look at which crates remain,
 * what was logged and which sounds were played.
 */
#include <set>

#include "match/supply.h"
#include "match/supply_drops.h"
#include "match/supply_manager.h"
#include "match_fixture.h"

namespace bv::test {
namespace {

TEST(SupplyDraws, IncreaseAmountCoversItsWholeRangeAndNothingElse) {
  struct Case {
    SupplyType type;
    int min, max;
  };
  for (Case c : {Case{SupplyType::Potion, 10, 39}, Case{SupplyType::Ammo, 5, 9}}) {
    Random rng(3);
    std::set<int> seen;
    // With at most 30 possible values (10 to 39), 2000 draws are ample to hit each one, so the
    // set's size also reveals gaps inside the range.
    for (int i = 0; i < 2000; ++i) seen.insert(DrawIncreaseAmount(c.type, rng));
    EXPECT_EQ(*seen.begin(), c.min);
    EXPECT_EQ(*seen.rbegin(), c.max);
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min + 1));
  }
}

TEST(SupplyDraws, ExactlyAsManyPointsAsCratesNeverRunsOutAndTheFirstTwoDiffer) {
  const std::vector<Vec2> points = {{-5, 1}, {0, 4}, {6, 2}};
  bool laterRepeat = false;
  for (uint64_t seed = 1; seed < 400; ++seed) {
    Random rng(seed);
    auto chosen = PickDropPoints(points, 3, rng);
    ASSERT_EQ(chosen.size(), 3u);
    for (Vec2 p : chosen) EXPECT_NE(std::find(points.begin(), points.end(), p), points.end());
    // A repeat of the first point is always redrawn, and the redraw cannot be that point again.
    EXPECT_NE(chosen[0], chosen[1]);
    // With A and B already chosen, a third draw of A is redrawn once and may give B, which is
    // kept. One such seed among the 399 is enough.
    laterRepeat |= chosen[2] == chosen[0] || chosen[2] == chosen[1];
  }
  EXPECT_TRUE(laterRepeat) << "the single redraw may land on a point chosen earlier";
}

TEST(SupplyDraws, TooFewPointsOrTemplatesGiveShorterListsInsteadOfFailing) {
  Random rng(9);
  EXPECT_TRUE(PickDropPoints({}, 3, rng).empty());
  // A single point cannot satisfy three crates without repeats, so only the point itself is
  // checked and the list's length is left open.
  for (Vec2 p : PickDropPoints({{2, 2}}, 3, rng)) EXPECT_EQ(p, Vec2(2, 2));
  EXPECT_FALSE(PickDropPoints({{2, 2}}, 3, rng).empty());
  EXPECT_TRUE(PickSupplyIndexes(0, 3, rng).empty());
  std::set<int> kinds;
  for (int i = 0; i < 200; ++i)
    for (int k : PickSupplyIndexes(2, 3, rng)) kinds.insert(k);
  EXPECT_EQ(kinds, (std::set<int>{0, 1}));
}

class SupplyTest : public MatchTest {
 protected:
  GameObject* Crate(const std::string& type, Vec2 at, float lifeTime = 10) {
    return Build({{"name", "Crate"},
                  {"tag", "Supply"},
                  {"position", {at.x, at.y}},
                  {"components",
                   {{{"type", "BoxCollider2D"}, {"size", {0.8, 0.8}}},
                    {{"type", "Supply"}, {"supplyType", type}, {"LifeTime", lifeTime}}}}});
  }
  // The body has a Rigidbody2D, so it falls, which is how the pickup test brings it into contact
  // with a crate.
  GameObject* Body(const std::string& tag, Vec2 at) {
    return Build(
        {{"name", "Body"},
         {"tag", tag},
         {"position", {at.x, at.y}},
         {"components", {{{"type", "Rigidbody2D"}}, {{"type", "BoxCollider2D"}, {"size", {0.6, 1.6}}}}}});
  }
};

TEST_F(SupplyTest, UntouchedCrateGoesAwayAfterItsLifeTime) {
  ASSERT_TRUE(engine->Instantiate("AudioManager"));
  // The Ref tests false once the crate is destroyed, which a raw pointer could not show.
  Ref<GameObject> crate = Crate("Potion", {0, 0}, 2);
  Frames(1);
  int amount = crate->GetComponent<Supply>()->IncreaseAmount;
  EXPECT_GE(amount, 10);
  EXPECT_LE(amount, 39);
  // One frame plus 1.9 seconds is just short of the lifetime of 2; the further 0.2 seconds goes
  // past it.
  Seconds(1.9f);
  EXPECT_TRUE(crate);
  Seconds(0.2f);
  EXPECT_FALSE(crate);
}

TEST_F(SupplyTest, OnlyFightersPickCratesUp) {
  ASSERT_TRUE(engine->Instantiate("AudioManager"));
  struct Case {
    const char* tag;
    bool taken;
  };
  float x = 0;
  for (Case c : {Case{"Player", true}, Case{"LocalPlayer", true}, Case{"Box", false}}) {
    Ref<GameObject> crate = Crate("Ammo", {x, 0});
    // The body starts 0.3 above the crate: 1.5 between centres, less the half heights 0.8 and 0.4.
    // The crate lives 10 seconds, so if it is gone after 1.5 it was picked up, not expired.
    Body(c.tag, {x, 1.5f});
    // Keeps the cases apart, since the box and its untouched crate stay in the world.
    x += 10;
    // Plays add up over the cases, so only the difference belongs to this one.
    int before = PlaysOf("spell");
    Seconds(1.5f);
    EXPECT_EQ(!crate, c.taken) << c.tag;
    EXPECT_EQ(PlaysOf("spell") - before, c.taken ? 1 : 0) << c.tag;
  }
}

TEST_F(SupplyTest, DataRefusesAnUnknownSupplyType) {
  EXPECT_EQ(Crate("Gold", {0, 0}), nullptr);
  EXPECT_TRUE(engine->log().Contains("Ammo"));
}

TEST_F(SupplyTest, DropSupplyMakesTheNamedCratesAtTheirPointsAndSkipsBadOnes) {
  engine->content().AddTemplate(
      "T_Ammo",
      {{"name", "Ammo"}, {"tag", "Supply"}, {"components", {{{"type", "Supply"}, {"supplyType", "Ammo"}}}}});
  // The type is given as a number here and by name above; both forms must load, and 1 is Potion.
  engine->content().AddTemplate(
      "T_Potion",
      {{"name", "Potion"}, {"tag", "Supply"}, {"components", {{{"type", "Supply"}, {"supplyType", 1}}}}});
  GameObject* go = Build({{"name", "Supplies"},
                          {"components",
                           {{{"type", "SupplyManager"},
                             {"SupplyList", {{{"template", "T_Ammo"}}, {{"template", "T_Potion"}}}}}}}});
  auto& m = *go->GetComponent<SupplyManager>();
  // Points and indexes are paired by position. The list has two templates, so indexes 2 and -1 are
  // out of range, and the warnings name the crate's position (2 and 3), not its index.
  m.DropSupply({{1, 2}, {3, 4}, {5, 6}, {7, 8}}, {1, 0, 2, -1});
  Frames(1);
  auto crates = engine->FindGameObjectsWithTag("Supply");
  ASSERT_EQ(crates.size(), 2u);
  EXPECT_EQ(crates[0]->GetComponent<Supply>()->type, SupplyType::Potion);
  EXPECT_EQ(crates[0]->transform().position(), Vec3(1, 2, 0));
  EXPECT_EQ(crates[1]->GetComponent<Supply>()->type, SupplyType::Ammo);
  EXPECT_EQ(crates[1]->transform().position(), Vec3(3, 4, 0));
  EXPECT_TRUE(engine->log().Contains("DropSupply: crate 2", LogLevel::Warning));
  EXPECT_TRUE(engine->log().Contains("DropSupply: crate 3", LogLevel::Warning));
}

TEST_F(SupplyTest, ScheduleDropsAtOnceThenEveryDropRate) {
  // DropRate is not set, so the intervals of 5 seconds checked below come from the component's
  // default.
  GameObject* go = Build({{"name", "Supplies"}, {"components", {{{"type", "SupplyManager"}}}}});
  auto& m = *go->GetComponent<SupplyManager>();
  std::vector<double> due;
  // The clock is passed in, so no engine frames are needed. Sixteen seconds hold the immediate
  // drop and those near 5, 10 and 15, hence four.
  for (int frame = 1; frame <= 60 * 16; ++frame)
    if (m.TakeDueDrop(frame / 60.0)) due.push_back(frame / 60.0);
  ASSERT_EQ(due.size(), 4u);
  EXPECT_DOUBLE_EQ(due[0], 1 / 60.0);
  // A drop can only be noticed on a frame, so the gap may be off by up to two frames.
  for (size_t i = 1; i < due.size(); ++i) EXPECT_NEAR(due[i] - due[i - 1], 5, 1 / 30.0);
}

}  // namespace
}  // namespace bv::test
