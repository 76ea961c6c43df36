// Fighting as players do it, two and three clients on the real server: blows between fighters that
// stand still, deaths and respawns every copy agrees on, late joiners, shots fired while turning,
// blinks, the magazine after a full charge, the respawn countdown and the rope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fight_fixture.h"
#include "platform/render/camera.h"

namespace bv::test {
namespace {

TEST_F(FightTest, APunchLandsWhenBothFightersStandStill) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 1);
  Place(a, -0.5f, true);
  Place(b, 0.5f, false);
  ASSERT_TRUE(CopiesCaughtUp());
  Pump(90);  // long enough for every body to fall asleep
  Fire(a, 1);
  PlayerController* bob = b.Mine();
  PlayerController* bobOnA = a.FighterOf(b.me());
  EXPECT_TRUE(PumpUntil([&] { return bob->CurrentHealth == bob->MaxHealth - 1; }, 120))
      << "health " << bob->CurrentHealth << " punches " << a.Mine()->TriggerCount("A1") << " "
      << b.FighterOf(a.me())->TriggerCount("A1") << " at " << a.Mine()->transform().position().x << " "
      << b.FighterOf(a.me())->transform().position().x << " " << bob->transform().position().x << " "
      << b.FighterOf(a.me())->transform().localScale().x << " " << a.Mine()->m_IsGrounded << " "
      << a.Mine()->CurrentBullets << " owner scale " << a.Mine()->transform().localScale().x << " facing "
      << a.Mine()->facingRight;
  EXPECT_TRUE(PumpUntil([&] { return bobOnA->CurrentHealth == bob->MaxHealth - 1; }, 120))
      << "health " << bobOnA->CurrentHealth;
}

TEST_F(FightTest, ARespawnedFighterIsAliveOnEveryCopyAndItsBlowsLandThere) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 1);
  Unlock(b, 1);
  Place(a, -0.5f, true);
  Place(b, 0.5f, false);
  ASSERT_TRUE(CopiesCaughtUp());
  ASSERT_TRUE(PunchUntilDead(a, b));
  PlayerController* bobOnA = a.FighterOf(b.me());
  ASSERT_TRUE(PumpUntil([&] { return bobOnA->isDead && !bobOnA->GetBool("Live"); }, 60));
  ASSERT_TRUE(RespawnWhenReady(b));
  ASSERT_TRUE(PumpUntil([&] { return !bobOnA->isDead; }, 120));
  EXPECT_TRUE(bobOnA->GetBool("Live"));
  EXPECT_TRUE(PumpUntil([&] { return bobOnA->m_Animator->CurrentStateName() != "Dead"; }, 120))
      << bobOnA->m_Animator->CurrentStateName();

  // Back in the fight, Bob's punch hurts Alice on her own client.
  Place(b, 0.5f, false);
  Place(a, -0.5f, true);
  ASSERT_TRUE(CopiesCaughtUp());
  PlayerController* alice = a.Mine();
  Fire(b, 1);
  EXPECT_TRUE(PumpUntil([&] { return alice->CurrentHealth < alice->MaxHealth; }, 120));
}

TEST_F(FightTest, APlayerWhoJoinsWhileSomeoneIsDeadSeesHimDeadAndCannotKillHimAgain) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 1);
  Place(a, -0.5f, true);
  Place(b, 0.5f, false);
  ASSERT_TRUE(CopiesCaughtUp());
  ASSERT_TRUE(PunchUntilDead(a, b));
  Pump(30);

  GameClient& c = Enter("Carol");  // joins while Bob waits for his respawn
  Unlock(c, 1);
  PlayerController* bobOnC = c.FighterOf(b.me());
  ASSERT_NE(bobOnC, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return bobOnC->isDead; }, 120));
  EXPECT_FALSE(bobOnC->m_Renderer->enabled());
  EXPECT_FALSE(bobOnC->GetBool("Live"));

  // Carol punches at the place Bob fell: nothing is credited.
  const float x = b.Mine()->transform().position().x;
  Place(c, x - 1.0f, true);
  Pump(20);
  Fire(c, 1);
  Pump(60);
  for (GameClient* seen : {&a, &b, &c}) {
    SCOPED_TRACE(seen->net().nickName());
    EXPECT_TRUE(PumpUntil([&] { return Kills(*seen, a) == 1 && Deaths(*seen, b) == 1; }, 120));
    EXPECT_EQ(Kills(*seen, c), 0);
    EXPECT_EQ(Kills(*seen, a), 1);
  }
}

TEST_F(FightTest, AShotFiredWhileTurningFliesTheFiringPlayersWayOnEveryClient) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 27);
  Place(a, 0, true);
  Place(b, 10, false);
  ASSERT_TRUE(CopiesCaughtUp());
  // In one frame Alice turns left and fires.
  On(a, [&] {
    a.Mine()->m_Body->SetVelocity({-a.Mine()->Speed, 0});
    a.engine->input().SetAxis("Horizontal", -1);
    a.engine->input().SetButton("F27", true);
  });
  Pump(1);
  On(a, [&] {
    a.engine->input().SetAxis("Horizontal", 0);
    a.engine->input().SetButton("F27", false);
  });
  ASSERT_TRUE(PumpUntil([&] { return !CopiesNamed(b, "bp27").empty(); }, 120));
  for (GameClient* seen : {&a, &b}) {
    SCOPED_TRACE(seen->net().nickName());
    auto shots = CopiesNamed(*seen, "bp27");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_LT(shots[0]->GetComponent<Rigidbody2D>()->velocity().x, 0);
    EXPECT_LT(shots[0]->transform().position().x, a.Mine()->transform().position().x + 0.5f);
  }
}

TEST_F(FightTest, ABlinkMovesEveryCopyOnlyTheWayItsOwnerFaces) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Place(a, 0, true);
  Place(b, 10, false);
  ASSERT_TRUE(CopiesCaughtUp());
  Place(a, 0, false);  // now facing left
  ASSERT_TRUE(CopiesCaughtUp());
  PlayerController* copy = b.FighterOf(a.me());
  const float start = copy->transform().position().x;
  float furthestRight = start;
  Press(a, "Blink");
  ASSERT_TRUE(PumpUntil(
      [&] {
        furthestRight = std::max(furthestRight, copy->transform().position().x);
        return copy->transform().position().x < start - a.Mine()->blinkDistance + 0.1f;
      },
      240));
  EXPECT_LT(furthestRight, start + 0.1f);  // a blink the wrong way would be blinkDistance
}

TEST_F(FightTest, TheMagazineShowsExactlyTheRoundsLeftAfterAFullCharge) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 27);
  Place(a, 0, false);
  Place(b, 10, false);
  ASSERT_TRUE(CopiesCaughtUp());
  PlayerController* mine = a.Mine();
  PlayerController* copy = b.FighterOf(a.me());
  On(a, [&] { mine->CurrentBullets = 0; });
  for (int tap = 0; tap < 16 && mine->CurrentBullets < 10; ++tap) {
    Press(a, "Charge");
    Pump(2);
  }
  ASSERT_EQ(mine->CurrentBullets, 10);
  mine->FireRate = 0.1f;
  while (mine->CurrentBullets > 3) Fire(a, 27);  // away from Bob
  ASSERT_TRUE(PumpUntil([&] { return copy->CurrentBullets == 3; }, 120));
  Pump(10);
  EXPECT_EQ(ShownSlots(mine), 3);
  EXPECT_EQ(ShownSlots(copy), 3);
}

// On the desktop a player types a chat line: the keys go to the field, not to the fighter, and
// the field is empty again for the next line.
TEST_F(FightTest, TypingInTheChatFieldNeitherWalksJumpsNorFiresAndEachLineStartsEmpty) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 1);
  Place(a, 0, true);
  Place(b, 10, false);
  ASSERT_TRUE(CopiesCaughtUp());
  PlayerController* mine = a.Mine();
  PlayerController* copy = b.FighterOf(a.me());
  Input& in = a.engine->input();
  auto type = [&](const std::string& key, const std::string& text) {
    On(a, [&] {
      in.SetKey(key, true);
      if (!text.empty()) in.SetTyped(text);
    });
    Pump(3);
    On(a, [&] { in.SetKey(key, false); });
    Pump(1);
  };
  for (const char* line : {"D1 go", "hi"}) {
    SCOPED_TRACE(line);
    On(a, [&] { mine->mainInputField->ActivateInputField(); });
    const Vec3 before = mine->transform().position();
    const int blows = mine->TriggerCount("A1"), jumps = mine->TriggerCount("Jump");
    On(a, [&] { in.SetKey("D", true); });  // held while the rest is typed
    type("1", std::string(line));
    type("Space", "");
    type("A", "");
    Pump(20);
    On(a, [&] { in.SetKey("D", false); });
    EXPECT_NEAR(mine->transform().position().x, before.x, 1e-3f);
    EXPECT_EQ(mine->TriggerCount("A1"), blows);
    EXPECT_EQ(mine->TriggerCount("Jump"), jumps);
    type("Return", "");
    EXPECT_FALSE(mine->mainInputField->isFocused());
    EXPECT_EQ(mine->mainInputField->text(), "");
    std::string lower = line;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(PumpUntil([&] { return copy->inilah->text == lower; }, 120)) << copy->inilah->text;
    EXPECT_TRUE(copy->showbubblechat->activeSelf());
  }
  // Without a focused field the same keys play again.
  On(a, [&] { in.SetKey("D", true); });
  Pump(20);
  On(a, [&] { in.SetKey("D", false); });
  EXPECT_GT(mine->transform().position().x, 0.5f);
}

// The rope: the right mouse button throws it at the pointer, a gamepad button throws it up ahead;
// every copy shows it, the owner's is reeled in, letting go releases it everywhere.
TEST_F(FightTest, TheRopeCatchesWhatThePlayerAimsAtAndLetsGoWhenReleased) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Place(b, 10, false);
  PlayerController* mine = a.Mine();
  PlayerController* copy = b.FighterOf(a.me());
  struct Aim {
    const char* how;
    float x;
  };
  for (Aim aim : {Aim{"mouse", 1.0f}, Aim{"pad", -4.0f}}) {
    SCOPED_TRACE(aim.how);
    Place(a, aim.x, true);
    ASSERT_TRUE(CopiesCaughtUp());
    const bool mouse = std::string(aim.how) == "mouse";
    auto hold = [&](bool down) {
      On(a, [&] {
        if (mouse) {
          Vec3 beam = Camera::main()->WorldToScreenPoint({0, 6, 0});  // the beam over the arena
          a.engine->input().SetPointer({beam.x, beam.y}, false);
          a.engine->input().SetKey("MouseRight", down);
        } else if (down) {
          InputLayer::Of(*a.engine).padHeld.insert("RopeForward");
        } else {
          InputLayer::Of(*a.engine).padHeld.erase("RopeForward");
        }
      });
    };
    hold(true);
    ASSERT_TRUE(PumpUntil([&] { return mine->joint->enabled(); }, 10));
    const float length = mine->joint->distance;
    EXPECT_NEAR(mine->line->GetPosition(1).y, 5.8f, 0.05f);  // the beam's underside
    EXPECT_TRUE(PumpUntil([&] { return copy->line->enabled(); }, 120));
    Pump(30);
    EXPECT_LT(mine->joint->distance, length - 0.3f);  // reeled in
    EXPECT_NEAR(copy->line->GetPosition(1).y, 5.8f, 0.05f);
    hold(false);
    EXPECT_TRUE(PumpUntil([&] { return !mine->joint->enabled() && !mine->line->enabled(); }, 10));
    EXPECT_TRUE(PumpUntil([&] { return !copy->line->enabled(); }, 120));
  }
}

// Bob dies four times; every death screen counts ten steps with the button locked, whatever the
// deaths before it left behind. During the first, the death screen is started once more, as a
// second "Die" reaching the owner starts it.
TEST_F(FightTest, EveryDeathCountsDownTenStepsBeforeTheRespawnButtonWorks) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 1);
  UIManager* ui = Screen(b);
  for (int death = 1; death <= 4; ++death) {
    SCOPED_TRACE("death " + std::to_string(death));
    Place(b, 0.5f, false);
    Place(a, -0.5f, true);
    ASSERT_TRUE(CopiesCaughtUp());
    ASSERT_TRUE(PunchUntilDead(a, b));
    std::vector<std::string> shown;
    int presses = 0, frames = 0;
    bool respawnedEarly = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
          if (death == 1 && ++frames == 4 * 60)
            On(b, [&] { b.Mine()->StartRoutine(ui->OnPlayerDie(), "OnPlayerDie"); });
          const std::string& t = ui->respawnText->text;
          if (shown.empty() && t.empty()) return false;
          if (shown.empty() || shown.back() != t) shown.push_back(t);
          if (t.empty()) return true;
          // A player taps the button all through the countdown.
          On(b, [&] { ui->respawnButton->Press(); });
          ++presses;
          respawnedEarly = respawnedEarly || !b.Mine()->isDead;
          return false;
        },
        60 * 16));
    EXPECT_GT(presses, 500);
    EXPECT_FALSE(respawnedEarly);
    EXPECT_TRUE(ui->respawnButton->interactable);
    if (death > 1) {
      EXPECT_EQ(shown, (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", ""}));
    }
    ASSERT_TRUE(RespawnWhenReady(b));
    ASSERT_TRUE(PumpUntil([&] { return !a.FighterOf(b.me())->isDead; }, 120));
  }
  EXPECT_EQ(Deaths(b, b), 4);
}

// The two-client fight through a poor link: 100 ms round trip, up to 20 ms of jitter and 2 % of the
// datagrams lost each way.
class LaggedFightTest : public FightTest {
 protected:
  static constexpr LinkShape kShape{.delayMs = 50, .jitterMs = 10, .loss = 0.02, .reorder = 0.02};
  void SetUp() override {
    FightTest::SetUp();
    UsePoorLink(kShape);
  }
  // Fires skill 27 (a shot) and waits until the firing player's copy on `seenBy` has run its spawn.
  int ShotsSeen(GameClient& firing, GameClient& seenBy) {
    return seenBy.FighterOf(firing.me())->TriggerCount("A27");
  }
};

TEST_F(LaggedFightTest, EveryDeathIsOneKillAndOneDeathOnEveryScoreboardAndTheRespawnIsSeenEverywhere) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 27);
  int shots = 0;
  for (int death = 1; death <= 3; ++death) {
    SCOPED_TRACE("death " + std::to_string(death));
    Place(b, 3, false);
    Place(a, 0, true);
    ASSERT_TRUE(CopiesCaughtUp(0.1f));
    PlayerController* bob = b.Mine();
    for (int shot = 0; shot < 6 && !bob->isDead; ++shot) {
      On(a, [&] { a.Mine()->CurrentBullets = a.Mine()->MaxBullets; });
      Fire(a, 27);
      ++shots;
      PumpUntil([&] { return bob->isDead; }, 45);
    }
    ASSERT_TRUE(bob->isDead);
    for (GameClient* seen : {&a, &b}) {
      SCOPED_TRACE(seen->net().nickName());
      EXPECT_TRUE(PumpUntil([&] { return Kills(*seen, a) == death && Deaths(*seen, b) == death; }, 300))
          << Kills(*seen, a) << " kills, " << Deaths(*seen, b) << " deaths";
      EXPECT_EQ(Kills(*seen, b), 0);
      EXPECT_EQ(Deaths(*seen, a), 0);
    }
    ASSERT_TRUE(RespawnWhenReady(b));
    PlayerController* bobOnA = a.FighterOf(b.me());
    EXPECT_TRUE(PumpUntil([&] { return !bobOnA->isDead && bobOnA->GetBool("Live") && !bob->isDead; }, 300));
    EXPECT_TRUE(PumpUntil([&] { return bobOnA->m_Animator->CurrentStateName() != "Dead"; }, 120));
  }
  // Spawn calls are reliable: every shot reached the other client.
  EXPECT_TRUE(PumpUntil([&] { return ShotsSeen(a, b) == shots; }, 300)) << ShotsSeen(a, b) << " of " << shots;
  EXPECT_EQ(ShotsSeen(a, b), shots);
}

// Bob respawns onto a supply crate: on Alice's client his copy stands upright on it, as he does,
// and walks off with him.
TEST_F(LaggedFightTest, ARespawnedFighterStandsUprightOnEveryCopyAndMovesOnThere) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 1);
  Place(a, -0.5f, true);
  Place(b, 0.5f, false);
  ASSERT_TRUE(CopiesCaughtUp());
  ASSERT_TRUE(PunchUntilDead(a, b));
  // Crates drop on the spawn point on both clients while Bob is down.
  for (GameClient* c : {&a, &b}) On(*c, [&] { c->engine->Instantiate("Ammo", Vec3{8.3f, 1.6f, 0}, 0); });
  Pump(60);
  ASSERT_TRUE(RespawnWhenReady(b));
  PlayerController* bobOnA = a.FighterOf(b.me());
  ASSERT_TRUE(PumpUntil([&] { return !bobOnA->isDead; }, 120));
  Pump(240);
  for (PlayerController* p : {b.Mine(), bobOnA}) {
    EXPECT_NEAR(p->transform().rotation(), 0, 1) << p->transform().rotation();
    EXPECT_NE(p->m_Animator->CurrentStateName(), "Dead");
  }
  Place(b, 3, false);
  EXPECT_TRUE(CopiesCaughtUp(0.1f));
  EXPECT_NE(bobOnA->m_Animator->CurrentStateName(), "Dead");
}

// Alice runs, turns and jumps; Bob's copy of her stays on her path.
TEST_F(LaggedFightTest, ARemoteCopyFollowsItsOwnersPath) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Place(b, -20, true);  // out of the way
  Place(a, -4, true);
  ASSERT_TRUE(CopiesCaughtUp(0.1f));
  PlayerController* mine = a.Mine();
  PlayerController* copy = b.FighterOf(a.me());
  std::vector<Vec2> path, seen;
  auto record = [&] {
    path.push_back(mine->transform().position().xy());
    seen.push_back(copy->transform().position().xy());
  };
  auto run = [&](float axis, int frames, bool jump) {
    On(a, [&] {
      a.engine->input().SetAxis("Horizontal", axis);
      a.engine->input().SetButton("Jump", jump);
    });
    for (int i = 0; i < frames; ++i) {
      Pump(1);
      record();
      if (i == 0) On(a, [&] { a.engine->input().SetButton("Jump", false); });
    }
  };
  run(1, 60, false);
  run(1, 50, true);
  run(-1, 70, true);
  run(0, 40, false);
  run(-1, 30, true);
  run(0, 120, false);
  ASSERT_TRUE(CopiesCaughtUp(0.1f));
  // Distance from a point to the owner's path, as a chain of segments.
  auto offPath = [&](Vec2 p) {
    float best = 1e9f;
    for (size_t i = 1; i < path.size(); ++i) {
      Vec2 s = path[i - 1], d{path[i].x - s.x, path[i].y - s.y};
      float len2 = d.x * d.x + d.y * d.y;
      float t = len2 > 0 ? std::clamp(((p.x - s.x) * d.x + (p.y - s.y) * d.y) / len2, 0.0f, 1.0f) : 0.0f;
      float dx = s.x + t * d.x - p.x, dy = s.y + t * d.y - p.y;
      best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    return best;
  };
  float worst = 0;
  size_t at = 0;
  for (size_t i = 0; i < seen.size(); ++i)
    if (offPath(seen[i]) > worst) worst = offPath(seen[i]), at = i;
  EXPECT_LT(worst, 0.3f) << "frame " << at << " copy at " << seen[at].x << "," << seen[at].y << " owner at "
                         << path[at].x << "," << path[at].y;
  EXPECT_GT(std::abs(path.back().x - path.front().x) + 1, 1.5f);
}

// Alice kills Bob and Carol within a few frames of each other, three times over: two kills for her
// each time, on every scoreboard.
TEST_F(LaggedFightTest, TwoDeathsAtOnceAreTwoKillsForTheKillerOnEveryScoreboard) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  GameClient& c = Enter("Carol");
  Unlock(a, 27);
  a.Mine()->FireRate = 0;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Place(b, 2, false);
    Place(c, -2, true);
    Place(a, 0, true);
    ASSERT_TRUE(CopiesCaughtUp(0.1f));
    for (GameClient* v : {&b, &c}) On(*v, [&] { v->Mine()->CurrentHealth = 1; });
    ASSERT_TRUE(PumpUntil([&] {
      return a.FighterOf(b.me())->CurrentHealth == 1 && a.FighterOf(c.me())->CurrentHealth == 1 &&
             b.FighterOf(c.me())->CurrentHealth == 1 && c.FighterOf(b.me())->CurrentHealth == 1;
    }));
    On(a, [&] { a.Mine()->CurrentBullets = a.Mine()->MaxBullets; });
    Press(a, "F27");  // at Bob
    On(a, [&] {
      a.Mine()->m_Body->SetVelocity({-a.Mine()->Speed, 0});
      a.engine->input().SetAxis("Horizontal", -1);
      a.engine->input().SetButton("F27", true);  // and at once at Carol
    });
    Pump(1);
    On(a, [&] {
      a.engine->input().SetAxis("Horizontal", 0);
      a.engine->input().SetButton("F27", false);
    });
    ASSERT_TRUE(PumpUntil([&] { return b.Mine()->isDead && c.Mine()->isDead; }, 240));
    // Lost datagrams are sent again after a while of real time: wait for the counters to settle.
    auto settled = [&] {
      for (GameClient* seen : {&a, &b, &c})
        if (Kills(*seen, a) != 2 * round || Deaths(*seen, b) != round || Deaths(*seen, c) != round)
          return false;
      return true;
    };
    PumpUntil(settled);
    Pump(30);
    for (GameClient* seen : {&a, &b, &c}) {
      SCOPED_TRACE(seen->net().nickName());
      EXPECT_EQ(Kills(*seen, a), 2 * round);
      EXPECT_EQ(Deaths(*seen, b), round);
      EXPECT_EQ(Deaths(*seen, c), round);
      EXPECT_EQ(Kills(*seen, b) + Kills(*seen, c), 0);
    }
    ASSERT_TRUE(RespawnWhenReady(b));
    ASSERT_TRUE(RespawnWhenReady(c));
    ASSERT_TRUE(PumpUntil([&] {
      return !a.FighterOf(b.me())->isDead && !a.FighterOf(c.me())->isDead && !b.FighterOf(c.me())->isDead &&
             !c.FighterOf(b.me())->isDead;
    }));
  }
}

}  // namespace
}  // namespace bv::test
