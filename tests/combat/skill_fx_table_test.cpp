// The skills' look table: the shipped rows cover every skill once with a readable look, each skill's
// projectile finds its row through the call that makes it, and bad rows are named.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "../support/game_fixture.h"
#include "combat/skill_fx_table.h"

namespace bv {
namespace {

using SkillFxTableTest = test::GameTest;

TEST_F(SkillFxTableTest, TheShippedTableGivesEverySkillItsOwnReadableLook) {
  SkillFxTable* t = SkillFxTable::Of(*engine);
  ASSERT_TRUE(t);
  EXPECT_EQ(SkillFxTable::Of(*engine), t);  // loaded once
  for (auto& l : engine->log().Captured()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
  std::set<std::tuple<float, float, float, float, std::string, std::string>> looks;
  for (int n = 1; n <= kSkillCount; ++n) {
    SCOPED_TRACE(n);
    const SkillFxLook* look = t->ForSkill(n);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->skill, n);
    EXPECT_GE(look->size, 0.6f);  // at least ~27 px across at the levels' zoom
    // The call that makes the skill's projectile or strike exists and leads back to this row.
    EXPECT_TRUE(FindSpawnHandler(ProducingCall(n))) << ProducingCall(n);
    EXPECT_EQ(t->ForHandler(ProducingCall(n)), look);
    looks.insert({look->color.r, look->color.g, look->color.b, look->size, look->trail, look->end});
  }
  EXPECT_EQ(looks.size(), size_t(kSkillCount));  // no two skills look the same
  EXPECT_EQ(t->ForSkill(0), nullptr);
  EXPECT_EQ(t->ForSkill(101), nullptr);
  EXPECT_EQ(t->ForHandler("SpawnBullet6"), nullptr);  // only sets a trigger; its launches have rows
}

TEST_F(SkillFxTableTest, BadRowsAreNamedAndLeftOut) {
  auto row = [](int skill) {
    SkillFxLook l;
    l.skill = skill;
    l.color = {1, 0.4f, 0.2f, 1};
    return l;
  };
  struct Case {
    const char* what;
    SkillFxLook look;
    const char* error;
  };
  std::vector<Case> cases;
  SkillFxLook l = row(0);
  cases.push_back({"skill 0", l, "the skill must be 1 to 100"});
  l = row(101);
  cases.push_back({"skill 101", l, "the skill must be 1 to 100"});
  l = row(1);
  l.size = 0.1f;
  cases.push_back({"tiny", l, "size 0.100000 is outside 0.3..2.5"});
  l = row(1);
  l.color.a = 0.2f;
  cases.push_back({"faint", l, "too faint"});
  l = row(1);
  l.trail = "glitter";
  cases.push_back({"trail", l, "unknown trail 'glitter'"});
  l = row(1);
  l.end = "boom";
  cases.push_back({"end", l, "unknown end effect 'boom'"});
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& go = engine->CreateObject("T");
    SkillFxTable& t = go.AddComponent<SkillFxTable>();
    t.looks = {c.look};
    for (int n = 2; n <= kSkillCount; ++n) t.looks.push_back(row(n));
    auto errors = t.Check();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("row 1"), std::string::npos) << errors[0];
    EXPECT_EQ(t.ForSkill(1), nullptr);  // a bad row is drawn plainly
    ASSERT_TRUE(t.ForSkill(2));
  }
  GameObject& go = engine->CreateObject("T");
  SkillFxTable& t = go.AddComponent<SkillFxTable>();
  for (int n = 1; n <= kSkillCount; ++n)
    if (n != 50) t.looks.push_back(row(n));
  t.looks.push_back(row(7));
  auto errors = t.Check();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("row 100 (skill 7): the skill has a row already"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[1], "SkillFxTable: skill 50 has no row");
  EXPECT_EQ(t.ForSkill(7)->trail, "sparks");  // the first row of a skill stands
}

}  // namespace
}  // namespace bv
