// A new player from a fresh save: into Level1 over the real server, along a route played with the
// keys from wherever the fighter spawned to skill 1's pick-up, then a blow with it at a second
// player who stands still.
#include <functional>

#include "fighter_net_fixture.h"
#include "match/quick_start.h"
#include "player/player_controller.h"
#include "progress/game_control.h"

namespace bv::test {
namespace {

class UnlockEndToEnd : public FighterNetTest {
 protected:
  GameControl* Record(Client& c) {
    EngineScope scope(*c.engine);
    return GameControl::control();
  }
  static void Hold(Client& c, const std::string& key, bool down) { c.engine->input().SetKey(key, down); }

  // The route, played with the keys: off whatever platform the fighter stands on by running
  // right, then along the ground to skill 1's pick-up, jumping over the traps on the floor and
  // whenever something stands in the way, blinking where no jump starts. Bounded by ten seconds
  // of game time.
  // Ends early once reached() holds (by default: skill 1 is unlocked).
  ::testing::AssertionResult WalkToSkillOne(Client& a, std::function<bool()> reached = {}) {
    GameObject* skills = a.engine->Find("SkillPickups");
    Transform* pickup = skills ? skills->transform().Find("Skill1") : nullptr;
    PlayerController* me = Mine(a);
    GameControl* rec = Record(a);
    if (!pickup || !me || !rec || me->isDead)
      return ::testing::AssertionFailure() << "no pick-up, fighter or record";
    const float target = pickup->position().x;
    std::vector<float> traps;  // on the floor, shown or waiting hidden
    std::function<void(Transform&)> walk = [&](Transform& t) {
      if (t.gameObject().tag.rfind("Ranjau", 0) == 0 && t.position().y < 1) traps.push_back(t.position().x);
      for (Transform* c : t.children()) walk(*c);
    };
    for (GameObject* root : a.engine->RootObjects()) walk(root->transform());
    float lastX = me->transform().position().x;
    int stuck = 0;
    bool down = false;        // reached the ground once
    bool overCorner = false;  // backed up to the left wall
    std::string held;
    auto steer = [&](const std::string& key) {
      if (held == key) return;
      if (!held.empty()) Hold(a, held, false);
      if (!key.empty()) Hold(a, key, true);
      held = key;
    };
    auto r = RunUntil(
        [&] {
          Vec2 p = me->transform().position().xy();
          down = down || p.y < 2.2f;
          // The left corner: the floor under the low left platform holds spikes, so back up to
          // the wall and jump onto the platform instead.
          bool corner = down && !overCorner && p.y < 1.5f && p.x < -17.6f;
          if (corner && p.x < -20.6f) overCorner = true;
          std::string way = std::fabs(p.x - target) < 0.1f ? "" : p.x < target ? "D" : "A";
          steer(!down ? "D" : corner ? "A" : way);
          stuck = std::fabs(p.x - lastX) < 0.01f && !held.empty() ? stuck + 1 : 0;
          float dir = held == "D" ? 1 : held == "A" ? -1 : 0;
          bool trapAhead = false;
          for (float x : traps) {
            float ahead = (x - p.x) * dir;
            trapAhead = trapAhead || (down && p.y < 1.5f && ahead > 3.0f && ahead < 4.5f);
          }
          bool leap = overCorner && p.x < -20 && p.y < 1.5f;
          Hold(a, "W", (stuck > 6 || trapAhead || leap) && me->m_IsGrounded);
          // Stuck where no jump starts (on top of something that is not ground): blink past it.
          Hold(a, "B", stuck > 10 && !me->m_IsGrounded);
          lastX = p.x;
          return reached ? reached() : rec->b1;
        },
        60 * 10);
    steer("");
    Hold(a, "W", false);
    Hold(a, "B", false);
    if (!r)
      return r << "; not reached within ten seconds, the fighter stands at " << me->transform().position().x
               << ", " << me->transform().position().y;
    return r;
  }
};

TEST_F(UnlockEndToEnd, AFreshSaveCollectsSkillOneOnTheWayAndHitsAnotherPlayerWithIt) {
  StartServer();
  pace = 4;
  Client& a = AddClient("ann", false);
  Client& b = AddClient("bob", false);
  ASSERT_EQ(StartQuickMatch(*a.engine, {"Level1", "Arena", "ann", serverAddress, false}), "");
  ASSERT_TRUE(RunUntil([&] { return Mine(a) != nullptr; }));
  ASSERT_EQ(StartQuickMatch(*b.engine, {"Level1", "Arena", "bob", serverAddress, false}), "");
  auto fighters = [](Client& c) { return c.engine->FindObjectsOfType<PlayerController>().size(); };
  ASSERT_TRUE(RunUntil([&] { return fighters(a) == 2 && fighters(b) == 2 && Mine(b); }));
  GameControl* rec = Record(a);
  ASSERT_TRUE(rec);
  for (int n = 1; n <= 100; ++n) ASSERT_FALSE(rec->Skill(n)) << "a fresh save has every skill locked";

  // bob waits in the far left corner meanwhile, out of ann's way.
  PlayerController* bob = Mine(b);
  auto park = [&](Vec2 at) {
    bob->transform().SetPosition({at.x, at.y, 0});
    if (bob->m_Body) bob->m_Body->SetVelocity({0, 0});
  };
  park({-21, 0.95f});
  RunFrames(30);

  GameObject* pickup = a.engine->Find("SkillPickups/Skill1");
  ASSERT_TRUE(pickup);
  ASSERT_TRUE(WalkToSkillOne(a));
  PlayerController* ann = Mine(a);
  EXPECT_TRUE(std::filesystem::exists(rec->SavePath()));
  EXPECT_FALSE(pickup->activeSelf());

  // bob comes and waits next to ann, who turns to him and strikes with the skill she just got.
  PlayerRef bobRef = b.net().localPlayer();
  RunFrames(20);
  Vec2 at = ann->transform().position().xy();
  park({at.x + 0.7f, at.y + 0.1f});
  RunFrames(40);
  Hold(a, "D", true);
  RunFrames(1);
  Hold(a, "D", false);
  RunFrames(10);
  const int before = bob->CurrentHealth;
  ASSERT_GT(before, 0);
  ASSERT_GE(ann->CurrentBullets, 1);
  Hold(a, "1", true);
  Hold(a, "1", false);  // a tap shorter than a frame
  ASSERT_TRUE(RunUntil([&] { return bob->CurrentHealth < before; }, 60 * 3))
      << "bob's health stays " << bob->CurrentHealth;
  EXPECT_GT(ann->TriggerCount("A1"), 0) << "the skill fired, not the locked move";
  EXPECT_EQ(ann->TriggerCount("kentuta"), 0);
  // ann's copy of bob agrees once bob's stream arrives.
  ASSERT_TRUE(RunUntil([&] {
    PlayerController* seen = CopyOf(a, bobRef);
    return seen && seen->CurrentHealth == bob->CurrentHealth;
  }));
}

// From every spawn point of Level1 a new player on the way to skill 1 meets a pick-up within ten
// seconds.
TEST_F(UnlockEndToEnd, APickupIsWithinTenSecondsOfEverySpawnPoint) {
  Client& a = AddClient("solo", false);
  ASSERT_EQ(StartQuickMatch(*a.engine, {"Level1", "Solo", "solo", "", true}), "");
  ASSERT_TRUE(RunUntil([&] { return Mine(a) != nullptr; }));
  GameObject* spawns = a.engine->Find("SpawnPoints");
  GameObject* pickup = a.engine->Find("SkillPickups/Skill1");
  ASSERT_TRUE(spawns && pickup);
  for (Transform* s : spawns->transform().children()) {
    SCOPED_TRACE(s->gameObject().name);
    GameControl* rec = Record(a);
    static_cast<PlayerData&>(*rec) = PlayerData{};
    pickup->SetActive(true);
    PlayerController* me = Mine(a);
    me->transform().SetPosition(s->position());
    me->m_Body->SetVelocity({0, 0});
    RunFrames(1);
    EXPECT_TRUE(WalkToSkillOne(a, [&] {
      bool any = rec->currentScore > 0;
      for (int n = 1; n <= 10; ++n) any = any || rec->Skill(n);
      return any;
    }));
    EXPECT_FALSE(me->isDead);
  }
}

}  // namespace
}  // namespace bv::test
