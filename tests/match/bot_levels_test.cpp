// Three bots in each real level, offline, beside a player who does not move: over half a minute
// every one of them gets about, and few die of a fall or a trap.
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "match/bot_squad.h"
#include "match/game_manager.h"
#include "match/scoreboard.h"
#include "match_fixture.h"
#include "platform/net/client.h"
#include "player/player_controller.h"

namespace bv::test {
namespace {

class BotLevelsTest : public MatchTest, public testing::WithParamInterface<std::tuple<int, BotLevel>> {
 protected:
  int Counter(PlayerRef p, const char* key) {
    const NetValue* v = NetworkClient::Of(*engine).PlayerProperty(p, key);
    const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? std::max(0, *i) : 0;
  }
};

// Bots used to stand at the end of their platform when the target was across a gap, and to run
// into pits, alleys and traps (a dozen deaths in half a minute in Level3).
TEST_P(BotLevelsTest, ThreeBotsGetAboutAndRarelyFallOrStepIntoTraps) {
  const auto [number, skill] = GetParam();
  EnterOffline("Level" + std::to_string(number));
  GameManager* gm = GameManager::Instance();
  ASSERT_TRUE(gm);
  std::vector<BotController*> bots;
  for (const char* name : {"Rin", "Kai", "Mox"})
    bots.push_back(AddBot(*engine, name, skill, gm->GetPlayerSpawnPoint()));
  for (BotController* b : bots) ASSERT_TRUE(b);
  std::vector<Vec2> last;
  std::vector<float> walked(bots.size(), 0);
  for (BotController* b : bots) last.push_back(b->transform().position().xy());
  for (int f = 0; f < 60 * 30; ++f) {
    Frames(1);
    for (size_t i = 0; i < bots.size(); ++i) {
      const Vec2 p = bots[i]->transform().position().xy(), d = p - last[i];
      const float step = std::sqrt(d.x * d.x + d.y * d.y);
      if (step < 1.5f) walked[i] += step;  // not the jump back to a spawn point
      last[i] = p;
    }
  }
  NetworkClient& n = NetworkClient::Of(*engine);
  std::vector<PlayerRef> all{n.localPlayer()};
  for (BotController* b : bots) all.push_back(b->GetComponent<PlayerController>()->m_Player);
  // A fall or a trap credits no kill.
  int deaths = 0, kills = 0;
  for (PlayerRef p : all) deaths += Counter(p, kPlayerDeath), kills += Counter(p, kPlayerKills);
  for (size_t i = 0; i < bots.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "bot " << i);
    // A bot born on Level3's east ledge, whose only way off is a moving platform, paces its 4 units.
    EXPECT_GE(walked[i], 5.0f);
  }
  EXPECT_LE(deaths - kills, 4) << deaths << " deaths, " << kills << " kills";
  std::printf("level %d skill %d: walked %.0f %.0f %.0f, %d deaths, %d kills\n", number,
              static_cast<int>(skill), walked[0], walked[1], walked[2], deaths, kills);
}

INSTANTIATE_TEST_SUITE_P(Levels, BotLevelsTest,
                         testing::Combine(testing::Range(1, 11),
                                          testing::Values(BotLevel::Easy, BotLevel::Normal, BotLevel::Hard)));

}  // namespace
}  // namespace bv::test
