/*
 * Checks the scoreboard text for given rows, from an empty list to players whose counters are
 * still unset.
 */
#include <gtest/gtest.h>

#include "match/scoreboard.h"

namespace bv {
namespace {

TEST(Scoreboard, OrdersByKillsStablyWithMissingValuesShownEmptyAndLast) {
  struct Case {
    const char* what;
    std::vector<ScoreRow> players;
    std::string text;
  };
  // Ties must keep their input order: cat, ann and dan all have 2 kills and stay in that sequence
  // below bob's 5. An unset count ranks below a real 0, so "old" overtakes "new".
  const Case cases[] = {
      {"no players", {}, ""},
      {"most kills first",
       {{"ann", 1, 4}, {"bob", 3, 0}},
       "bob Kills : 3 Deaths : 0\nann Kills : 1 Deaths : 4\n"},
      {"equal kills keep list order",
       {{"cat", 2, 1}, {"ann", 2, 0}, {"bob", 5, 2}, {"dan", 2, 3}},
       "bob Kills : 5 Deaths : 2\ncat Kills : 2 Deaths : 1\nann Kills : 2 Deaths : 0\ndan Kills : 2 Deaths : "
       "3\n"},
      {"properties not arrived yet",
       {{"new", std::nullopt, std::nullopt}, {"old", 0, 1}, {"late", std::nullopt, std::nullopt}},
       "old Kills : 0 Deaths : 1\nnew Kills :  Deaths : \nlate Kills :  Deaths : \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScoreboardText(c.players), c.text) << c.what;
}

}  // namespace
}  // namespace bv
