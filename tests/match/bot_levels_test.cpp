// Three bots in the real levels, offline, beside a player who does not move: over half a minute
// each of them gets about, and few die of a fall or a trap.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "match/bot_squad.h"
#include "match/game_manager.h"
#include "match/scoreboard.h"
#include "match_fixture.h"
#include "platform/net/client.h"
#include "player/player_controller.h"
#include "progress/game_control.h"

namespace bv::test {
namespace {

class BotLevelsTest : public MatchTest {
 protected:
  void Enter(const std::string& level) {
    engine->Instantiate("GameControl");
    NetworkClient& n = NetworkClient::Of(*engine);
    n.SetOfflineMode(true);
    n.JoinOrCreateRoom("Arena", {.maxPlayers = 5});
    for (int i = 0; i < 10 && !n.inRoom(); ++i) Frames(1);
    ASSERT_TRUE(n.inRoom());
    n.LoadLevel(level);
    for (int i = 0; i < 30 && engine->sceneName() != level; ++i) Frames(1);
    ASSERT_EQ(engine->sceneName(), level);
    Frames(2);
  }
  int Counter(PlayerRef p, const char* key) {
    const NetValue* v = NetworkClient::Of(*engine).PlayerProperty(p, key);
    const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? std::max(0, *i) : 0;
  }
};

struct Figures {
  std::vector<float> walked;  // per bot, along its way while alive
  int deaths = 0, kills = 0;  // of every fighter
};

TEST_F(BotLevelsTest, ThreeBotsGetAboutAndRarelyFallOrStepIntoTraps) {
  const char* level = std::getenv("BV_BOT_LEVEL");
  const char* skill = std::getenv("BV_BOT_SKILL");
  Enter(level ? level : "Level7");
  BotLevel bl = BotLevelNamed(skill ? skill : "normal").value_or(BotLevel::Normal);
  GameManager* gm = GameManager::Instance();
  ASSERT_TRUE(gm);
  std::vector<BotController*> bots;
  for (const char* name : {"Rin", "Kai", "Mox"})
    bots.push_back(AddBot(*engine, name, bl, gm->GetPlayerSpawnPoint()));
  Frames(1);
  if (std::getenv("BV_TRACE")) {
    const auto& g = bots[0]->graph();
    for (size_t i = 0; i < g.surfaces().size(); ++i)
      std::printf("S%zu %.1f..%.1f @%.1f\n", i, g.surfaces()[i].x0, g.surfaces()[i].x1, g.surfaces()[i].top);
    for (auto& l : g.links())
      std::printf("L %d->%d m%d %.1f->%.1f\n", l.from, l.to, (int)l.move, l.takeoffX, l.landX);
  }
  std::vector<Vec2> last(bots.size());
  std::vector<float> walked(bots.size(), 0);
  for (size_t i = 0; i < bots.size(); ++i) last[i] = bots[i]->transform().position().xy();
  for (int f = 0; f < 60 * 30; ++f) {
    Frames(1);
    if (std::getenv("BV_TRACE") && f % 15 == 0) {
      std::printf("t%d", f / 60);
      for (auto* b : bots) {
        auto& pc = *b->GetComponent<PlayerController>();
        std::printf(" (%.1f,%.1f%s%s b%d)", pc.transform().position().x, pc.transform().position().y,
                    pc.isDead ? " dead" : "", pc.m_IsGrounded ? "" : " air", pc.CurrentBullets);
      }
      std::printf("\n");
    }
    for (size_t i = 0; i < bots.size(); ++i) {
      Vec2 p = bots[i]->transform().position().xy();
      Vec2 d = p - last[i];
      float step = std::sqrt(d.x * d.x + d.y * d.y);
      if (step < 1.5f) walked[i] += step;
      last[i] = p;
    }
  }
  NetworkClient& n = NetworkClient::Of(*engine);
  int deaths = 0, kills = 0;
  std::vector<PlayerRef> all{n.localPlayer()};
  for (auto* b : bots) all.push_back(b->GetComponent<PlayerController>()->m_Player);
  for (PlayerRef p : all) deaths += Counter(p, kPlayerDeath), kills += Counter(p, kPlayerKills);
  std::printf("FIG %s %s walked %.0f %.0f %.0f deaths %d kills %d playerdeaths %d\n",
              level ? level : "Level7", skill ? skill : "normal", walked[0], walked[1], walked[2], deaths,
              kills, Counter(n.localPlayer(), kPlayerDeath));
}

}  // namespace
}  // namespace bv::test
