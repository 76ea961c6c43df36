// Two players in Level1 over the real server, with the real fighter: they fire at each other until
// one dies, then the death screen, the respawn, the scoreboard and the supplies are checked on both.
#include <algorithm>
#include <set>

#include "fighter_net_fixture.h"
#include "match/game_manager.h"
#include "match/quick_start.h"
#include "match/supply_manager.h"
#include "match/ui_manager.h"
#include "player/player_controller.h"
#include "progress/game_control.h"

namespace bv::test {
namespace {

class MatchEndToEnd : public FighterNetTest {
 protected:
  UIManager* Screen(Client& c) {
    EngineScope scope(*c.engine);
    return UIManager::Instance();
  }
  std::string Board(Client& c) { return c.engine->Find("HUD/Scoreboard/Text")->GetComponent<Text>()->text; }
};

TEST_F(MatchEndToEnd, TwoPlayersFightOneDiesRespawnsAndBothSeeTheSameMatch) {
  StartServer();
  pace = 4;
  Client& a = AddClient("ann", false);
  Client& b = AddClient("bob", false);
  ASSERT_EQ(StartQuickMatch(*a.engine, {"Level1", "Arena", "ann", serverAddress, false}), "");
  ASSERT_TRUE(RunUntil([&] { return Mine(a) != nullptr; })) << [&] {
    std::string all;
    for (auto& l : a.engine->log().Captured()) all += l.text + "\n";
    return all + " scene " + a.engine->sceneName();
  }();
  ASSERT_EQ(StartQuickMatch(*b.engine, {"Level1", "Arena", "bob", serverAddress, false}), "");
  auto fighters = [](Client& c) { return c.engine->FindObjectsOfType<PlayerController>().size(); };
  ASSERT_TRUE(RunUntil([&] { return fighters(a) == 2 && fighters(b) == 2 && Mine(b); }, 3000));
  for (Client* c : {&a, &b}) {
    EngineScope scope(*c->engine);
    GameControl* g = GameControl::control();
    ASSERT_TRUE(g);
    for (auto& m : PlayerData::Members())
      if (m.name.size() > 1 && m.name[0] == 'b' && m.name[1] >= '1' && m.name[1] <= '9') g->*m.flag = true;
  }

  // Face to face on the ground in the middle of the arena.
  auto place = [&](Client& c, float x, float axis) {
    PlayerController* pc = Mine(c);
    pc->transform().SetPosition({x, 0.9f, 0});
    if (pc->m_Body) pc->m_Body->SetVelocity({0, 0});
    c.engine->input().SetAxis("Horizontal", axis);
  };
  place(a, -0.6f, 1);
  place(b, 0.6f, -1);
  RunFrames(1);
  a.engine->input().SetAxis("Horizontal", 0);
  b.engine->input().SetAxis("Horizontal", 0);
  RunFrames(30);

  // Both fight until somebody's death screen is up.
  Client* victim = nullptr;
  int frame = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        for (Client* c : {&a, &b}) {
          UIManager* ui = Screen(*c);
          if (ui && ui->respawnPanel && ui->respawnPanel->activeSelf()) victim = c;
          // A blow and a shot in turn, each as soon as the fire-rate gate has opened again;
          // bob starts a little later.
          int f = frame - (c == &b ? 40 : 0);
          c->engine->input().SetButton("F1", f >= 0 && f % 130 == 0);
          c->engine->input().SetButton("F5", f >= 0 && f % 130 == 65);
          // Stand-in for the crates they would run to: the magazine never stays empty.
          if (PlayerController* pc = Mine(*c); pc && pc->CurrentBullets < 1)
            pc->CurrentBullets = pc->MaxBullets;
        }
        ++frame;
        return victim != nullptr;
      },
      60 * 60))
      << "nobody died in a minute of fighting";
  for (Client* c : {&a, &b})
    for (const char* k : {"F1", "F5"}) c->engine->input().SetButton(k, false);
  Client& killerClient = victim == &a ? b : a;
  PlayerRef dead = victim->net().localPlayer(), killer = killerClient.net().localPlayer();

  // The countdown: 10 to 1, a second each, with the button locked and the controls away.
  UIManager& ui = *Screen(*victim);
  std::vector<std::string> shown;
  ASSERT_TRUE(RunUntil(
      [&] {
        const std::string& t = ui.respawnText->text;
        if (shown.empty() || shown.back() != t) shown.push_back(t);
        if (!t.empty()) {
          EXPECT_FALSE(ui.respawnButton->interactable || ui.controlPanel->activeSelf());
        }
        return ui.respawnButton->interactable;
      },
      60 * 12));
  EXPECT_EQ(shown, (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", ""}));

  // Each death counted once, as both clients see it, and listed in kill order. Blows already on
  // their way may have taken the other fighter down too (then kills tie and ann, who joined
  // first, is listed first).
  UIManager& other = *Screen(killerClient);
  const int killerDied = other.respawnButton->interactable || !other.respawnText->text.empty() ? 1 : 0;
  std::string k = killerClient.net().NickName(killer), d = victim->net().NickName(dead);
  std::string expected = killerDied ? "ann Kills : 1 Deaths : 1\nbob Kills : 1 Deaths : 1\n"
                                    : k + " Kills : 1 Deaths : 0\n" + d + " Kills : 0 Deaths : 1\n";
  for (Client* c : {&a, &b}) {
    EXPECT_EQ(Counter(*c, killer, "Kills"), 1);
    EXPECT_EQ(Counter(*c, dead, "Death"), 1);
    EXPECT_EQ(Counter(*c, dead, "Kills"), killerDied);
    EXPECT_EQ(Counter(*c, killer, "Death"), killerDied);
    EXPECT_EQ(Board(*c), expected);
  }

  // The respawn puts the fighter back whole on both clients.
  ui.respawnButton->Press();
  EXPECT_TRUE(ui.controlPanel->activeSelf());
  RunFrames(30);
  for (Client* c : {&a, &b}) {
    PlayerController* pc = CopyOf(*c, dead);
    ASSERT_TRUE(pc);
    EXPECT_FALSE(pc->isDead);
    EXPECT_EQ(pc->CurrentHealth, pc->MaxHealth);
    EXPECT_EQ(pc->CurrentBullets, pc->MaxBullets);
  }

  // The next drops land at the same points on both clients: each new crate is matched to the
  // drop point it starts from (it falls from there).
  struct Seen {
    std::set<uint64_t> ids;
    std::vector<Vec2> drops;
  } seen[2];
  auto watch = [&](Client& c, Seen& s) {
    auto* sm = c.engine->FindObjectOfType<SupplyManager>();
    for (GameObject* g : c.engine->FindGameObjectsWithTag("Supply")) {
      if (!s.ids.insert(g->id()).second) continue;
      // Drop points are metres apart and a crate moves a little within its first frame, or
      // more when two crates share a point and push apart: the nearest point is its own.
      Vec2 at = g->transform().position().xy(), best = sm->SupplyDropPositions.at(0);
      for (Vec2 p : sm->SupplyDropPositions)
        if (Vec2::Distance(p, at) < Vec2::Distance(best, at)) best = p;
      s.drops.push_back(best);
    }
  };
  // A crate landing on a fighter is taken within its first frame, before a watch could see it:
  // the fighters step out of the arena while the drops are compared.
  for (Client* c : {&a, &b})
    for (PlayerController* pc : c->engine->FindObjectsOfType<PlayerController>())
      pc->gameObject().SetActive(false);
  watch(a, seen[0]);
  watch(b, seen[1]);
  seen[0].drops.clear();
  seen[1].drops.clear();
  ASSERT_TRUE(RunUntil(
      [&] {
        watch(a, seen[0]);
        watch(b, seen[1]);
        return seen[0].drops.size() >= 6 && seen[1].drops.size() >= 6;
      },
      60 * 20))
      << seen[0].ids.size() << " " << seen[0].drops.size() << " " << seen[1].ids.size() << " "
      << seen[1].drops.size();
  // Two drops of three; the order within a drop is the scene's, so each drop is compared sorted.
  for (Seen& s : seen)
    for (auto it = s.drops.begin(); it + 3 <= s.drops.begin() + 6; it += 3)
      std::sort(it, it + 3, [](Vec2 p, Vec2 q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
  EXPECT_EQ(std::vector<Vec2>(seen[0].drops.begin(), seen[0].drops.begin() + 6),
            std::vector<Vec2>(seen[1].drops.begin(), seen[1].drops.begin() + 6));
}

}  // namespace
}  // namespace bv::test
