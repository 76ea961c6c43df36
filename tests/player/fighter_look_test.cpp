// Fighters that read at a glance: each player's colour the same on every client (a late joiner's
// too), labels that do not cover each other, a hit's number, flash and shake, and the kill feed and
// the death screen's killer after a kill.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "fight_fixture.h"
#include "match/kill_feed.h"
#include "platform/render/body.h"
#include "platform/render/camera.h"
#include "player/fighter_colors.h"
#include "player/fighter_look.h"
#include "player/label_layout.h"

namespace bv::test {
namespace {

// Checks the look of fighters in two layers. Plain tables first feed FighterColorIndex and
// StackLabels directly, without an engine. The fixture tests then put two or three clients in a
// room and compare what each one shows for the same fighter, reading every client's own copy
// through Look. They place the fighters, wait until the copies have caught up, act, and poll while
// pumping, because effects arrive later on other clients and some last only a short time.
std::vector<PlayerRef> Players(std::initializer_list<int> actors) {
  std::vector<PlayerRef> out;
  for (int a : actors) out.emplace_back(a);
  return out;
}

// The expected values fit one rule: in ascending order of number, each player wants colour (number
// - 1) mod 5 and moves on to the next free one if it is taken. In the room 1, 2, 6, 7 the first
// two take 0 and 1; 6 wants 0 and gets 2; 7 wants 1, finds 1 and 2 taken and gets 3. Neither the
// list's order nor a repeated entry changes the outcome, and a number that is not in the room
// gives -1.
TEST(FighterColors, EachPlayerWearsTheColourOfItsJoinOrderOrTheNextFreeOne) {
  struct Case {
    const char* what;
    std::vector<PlayerRef> room;
    int actor;
    int colour;
  };
  const std::vector<Case> cases = {
      {"the first of a full room", Players({1, 2, 3, 4, 5}), 1, 0},
      {"the last of a full room", Players({1, 2, 3, 4, 5}), 5, 4},
      {"a gap left by a player who left", Players({1, 3}), 3, 2},
      {"a returning number takes its own colour when free", Players({2, 3, 6}), 6, 0},
      {"a returning number next to its twin takes the next", Players({1, 6}), 6, 1},
      {"two twins in a row", Players({1, 2, 6, 7}), 7, 3},
      {"the list in any order", Players({7, 2, 6, 1}), 6, 2},
      {"a player listed twice", Players({1, 1, 2}), 2, 1},
      {"a player the room does not know", Players({1, 2}), 9, -1},
      {"nobody", Players({1, 2}), 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FighterColorIndex(c.room, PlayerRef(c.actor)), c.colour);
  }
  // A full room never repeats a colour, whoever left and came back before.
  for (const auto& room :
       {Players({1, 2, 3, 4, 5}), Players({3, 6, 7, 9, 11}), Players({5, 10, 15, 20, 25})}) {
    // A set drops repeats, so five entries mean five different colours. In the last room all five
    // numbers want the same colour, 4, which is the hardest case for the search.
    std::set<int> seen;
    for (PlayerRef p : room) seen.insert(FighterColorIndex(room, p));
    EXPECT_EQ(seen.size(), 5u);
  }
}

// A label as the fighter's is: 1.5 wide and 1 high, standing at the fighter's x.
TEST(LabelLayout, LabelsOfFightersStandingCloseAreStackedAndNoneCoversAnother) {
  struct Case {
    const char* what;
    std::vector<Vec2> at;  // the labels' own centres, the first is this player's
  };
  const std::vector<Case> cases = {
      {"two on the same spot", {{0, 2}, {0, 2}}},
      {"two side by side", {{0, 2}, {0.5f, 2}}},
      {"two a fighter apart", {{0, 2}, {1.2f, 2}}},
      {"three in a row", {{0, 2}, {0.4f, 2}, {0.8f, 2}}},
      {"one a little higher", {{0, 2}, {0.3f, 2.6f}}},
      {"one a little lower", {{0, 2.6f}, {0.3f, 2}}},
      {"five in a crowd", {{0, 2}, {-0.3f, 2.1f}, {0.3f, 1.9f}, {0.6f, 2}, {-0.6f, 2.2f}}},
      {"two apart and two together", {{0, 2}, {5, 2}, {5.4f, 2}, {-5, 2}}},
  };
  // With this size two labels collide when their centres are less than 1.5 apart in x and less
  // than 1 apart in y. That is why a distance of 1.2 still needs stacking while 5 does not.
  const Vec2 size{1.5f, 1.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LabelBox> boxes;
    for (size_t i = 0; i < c.at.size(); ++i) {
      Vec2 d = c.at[i] - c.at[0];
      // The third value ranks the labels: the squared distance from this player's own label, and
      // -1 for that label itself. A squared distance is never below 0, so the own label ranks
      // first even when another stands on exactly the same spot.
      boxes.push_back({c.at[i], size, i == 0 ? -1.0f : d.x * d.x + d.y * d.y});
    }
    // The lifts come back in the order of the boxes, so lift[i] belongs to boxes[i] whatever rank
    // that box had.
    std::vector<float> lift = StackLabels(boxes, 0.05f);
    ASSERT_EQ(lift.size(), boxes.size());
    EXPECT_EQ(lift[0], 0) << "this player's own label stays";
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_GE(lift[i], 0);
      // A label clear of every other by itself stays where it is.
      bool alone = true;
      // The label itself is left out of the comparison, since it would overlap itself and never
      // count as alone.
      for (size_t j = 0; j < boxes.size(); ++j)
        alone = alone && (i == j || !LabelsOverlap(boxes[i].center, size, boxes[j].center, size));
      if (alone) {
        EXPECT_EQ(lift[i], 0) << "label " << i;
      }
      // Each pair is compared once, with both labels at their lifted positions; it is the final
      // layout that must be free of overlaps.
      for (size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(
            LabelsOverlap(boxes[i].center + Vec2{0, lift[i]}, size, boxes[j].center + Vec2{0, lift[j]}, size))
            << "labels " << i << " and " << j;
    }
  }
}

class FighterLookTest : public FightTest {
 protected:
  // Gives the look component on one client's copy of another's fighter, or null while that client
  // has no such fighter. Passing the same client twice gives the owner's own view.
  FighterLook* Look(GameClient& seenBy, GameClient& of) {
    PlayerController* p = seenBy.FighterOf(of.me());
    return p ? p->GetComponent<FighterLook>() : nullptr;
  }
  // Camera::main() takes no client, so it has to be asked from inside On for the answer to be this
  // client's camera.
  Vec3 CameraAt(GameClient& c) {
    return On(c, [&] { return Camera::main()->transform().position(); });
  }
};

TEST_F(FighterLookTest, EveryClientGivesEachPlayerTheSameColourALateJoinerTooAndCloseLabelsDoNotOverlap) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Pump(30);
  GameClient& c = Enter("Carol");
  std::vector<GameClient*> all = {&a, &b, &c};
  // A fighter may not have appeared yet, or may still have the colour index -1. Waiting for all
  // nine pairs of viewer and fighter lets the code below use Look without null checks and turn the
  // index into a palette position.
  ASSERT_TRUE(PumpUntil([&] {
    for (GameClient* seen : all)
      for (GameClient* of : all) {
        FighterLook* l = Look(*seen, *of);
        if (!l || l->colorIndex() < 0) return false;
      }
    return true;
  }));
  std::set<int> colours;
  for (GameClient* of : all) {
    // The owner's own view is the reference that the other clients' copies are compared with.
    const int own = Look(*of, *of)->colorIndex();
    colours.insert(own);
    const FighterColor want = FighterPalette()[static_cast<size_t>(own)];
    for (GameClient* seen : all) {
      SCOPED_TRACE(of->net().nickName() + " seen by " + seen->net().nickName());
      FighterLook* l = Look(*seen, *of);
      EXPECT_EQ(l->colorIndex(), own);
      PlayerController* p = seen->FighterOf(of->me());
      EXPECT_EQ(p->PlayerHealthBar->color, want.body);
      EXPECT_EQ(p->PlayerName->color, want.body);
      EXPECT_EQ(p->m_Renderer->color, want.body);
      EXPECT_EQ(l->ownMarker->activeSelf(), seen == of) << "the marker is over the own fighter only";
    }
  }
  // Agreement alone would also hold if everybody wore one colour, so the three must differ as
  // well.
  EXPECT_EQ(colours.size(), 3u);

  // Shoulder to shoulder: on every client the three labels are stacked clear of each other.
  Place(a, -0.3f, true);
  // The outermost fighters are only 0.8 apart, so all three pairs of labels would collide if none
  // were lifted.
  Place(b, 0.1f, false);
  Place(c, 0.5f, false);
  ASSERT_TRUE(CopiesCaughtUp());
  Pump(60);
  for (GameClient* seen : all) {
    SCOPED_TRACE("seen by " + seen->net().nickName());
    EXPECT_EQ(Look(*seen, *seen)->lift(), 0) << "the own label stays over its fighter";
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j) {
        FighterLook* x = Look(*seen, *all[i]);
        FighterLook* y = Look(*seen, *all[j]);
        // NaturalLabel is the box before lifting, and the lift is added by hand below. The boxes
        // are first required to overlap, otherwise the check after it would pass without any
        // stacking having happened.
        LabelBox bx = On(*seen, [&] { return x->NaturalLabel(); });
        LabelBox by = On(*seen, [&] { return y->NaturalLabel(); });
        EXPECT_TRUE(LabelsOverlap(bx.center, bx.size, by.center, by.size)) << "they stand close";
        EXPECT_FALSE(
            LabelsOverlap(bx.center + Vec2{0, x->lift()}, bx.size, by.center + Vec2{0, y->lift()}, by.size))
            << all[i]->net().nickName() << " and " << all[j]->net().nickName();
      }
  }
  // Apart again, every label comes back down over its fighter.
  Place(a, -6, true);
  // Bob stays at 0.1, which leaves roughly 6 between neighbours.
  Place(c, 6, false);
  ASSERT_TRUE(CopiesCaughtUp());
  // The lift need not vanish at once, so the labels get up to 240 frames to come down to exactly
  // 0.
  EXPECT_TRUE(PumpUntil(
      [&] {
        for (GameClient* seen : all)
          for (GameClient* of : all)
            if (Look(*seen, *of)->lift() != 0) return false;
        return true;
      },
      240));
  // Bob leaves: nobody else's colour changes, on any client that stays.
  const int aliceBefore = Look(a, a)->colorIndex(), carolBefore = Look(c, c)->colorIndex();
  On(b, [&] { b.manager()->LeaveRoom(); });
  // FighterOf gives null once a client has dropped Bob's fighter; both remaining clients must have
  // done so before the colours are read again.
  ASSERT_TRUE(PumpUntil([&] { return !a.FighterOf(b.me()) && !c.FighterOf(b.me()); }));
  Pump(10);
  for (GameClient* seen : {&a, &c})
    for (GameClient* of : {&a, &c}) {
      SCOPED_TRACE(of->net().nickName() + " seen by " + seen->net().nickName() + " after Bob left");
      EXPECT_EQ(Look(*seen, *of)->colorIndex(), Look(*of, *of)->colorIndex());
    }
  EXPECT_EQ(Look(a, a)->colorIndex(), aliceBefore);
  EXPECT_EQ(Look(c, c)->colorIndex(), carolBefore);
}

TEST_F(FighterLookTest, AHitFlashesTheVictimShowsTheDamageEverywhereAndShakesOnlyTheVictimsCamera) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 1);
  Place(a, -0.5f, true);
  Place(b, 0.5f, false);
  ASSERT_TRUE(CopiesCaughtUp());
  Pump(90);
  // The cameras' resting places are the zero point for measuring the shake, so they are read only
  // after the pause above, with both fighters standing still.
  const Vec3 restA = CameraAt(a), restB = CameraAt(b);
  PlayerController* bob = b.Mine();
  FighterLook* bobOnB = Look(b, b);
  FighterLook* bobOnA = Look(a, b);
  const Color body = FighterPalette()[static_cast<size_t>(bobOnB->colorIndex())].body;
  Fire(a, 1);
  float shookA = 0, shookB = 0;
  bool numberOnA = false, numberOnB = false, flashOnA = false, flashOnB = false;
  // Stays -1 until Bob's health drops, then counts polls. The poll that sees the hit already makes
  // it 1, and the loop ends when it reaches 31, so 30 more polls follow the hit and catch effects
  // that start slightly later.
  int after = -1;
  PumpUntil(
      [&] {
        // Number, flash and shake are gone again soon, so each poll keeps the largest shake so far
        // and remembers whether a number or a flash was ever seen. Looking once at the end could
        // miss them.
        shookA = std::max(shookA, (CameraAt(a) - restA).Length());
        shookB = std::max(shookB, (CameraAt(b) - restB).Length());
        numberOnA = numberOnA || bobOnA->damageText->text == "-1";
        numberOnB = numberOnB || bobOnB->damageText->text == "-1";
        flashOnA = flashOnA || a.FighterOf(b.me())->m_Renderer->color != body;
        flashOnB = flashOnB || bob->m_Renderer->color != body;
        if (after < 0 && bob->CurrentHealth < bob->MaxHealth) after = 0;
        return after >= 0 && ++after > 30;
      },
      240);
  // The result of PumpUntil is not used; a punch that never lands runs into the 240-frame limit
  // and is reported here.
  ASSERT_EQ(bob->CurrentHealth, bob->MaxHealth - 1);
  EXPECT_TRUE(numberOnA && numberOnB) << "the number rises over the victim on both clients";
  EXPECT_TRUE(flashOnA && flashOnB);
  EXPECT_GT(shookB, 0.01f) << "the victim's camera shakes";
  // Compared with exactly 0: the shooter's camera must not have moved at all in any poll.
  EXPECT_EQ(shookA, 0) << "the shooter's does not";
  // After the effects have run out, the text, the colour and the camera must be back as they were;
  // a leftover offset would add up from hit to hit.
  Pump(120);
  EXPECT_EQ(bobOnB->damageText->text, "");
  EXPECT_EQ(bob->m_Renderer->color, body);
  EXPECT_LT((CameraAt(b) - restB).Length(), 1e-4f) << "the shake leaves the camera where it was";
}

// The fight through a poor link: 100 ms round trip, jitter, 2 % of the datagrams lost each way;
// players join on a clean link (joining waits on real-time timers), then fight on the poor one.
class LaggedLookTest : public FighterLookTest {
 protected:
  static constexpr LinkShape kShape{.delayMs = 50, .jitterMs = 10, .loss = 0.02, .reorder = 0.02};
  // FighterLookTest has no SetUp of its own, so the first call reaches the one from FightTest; the
  // link is shaped only after that.
  void SetUp() override {
    FighterLookTest::SetUp();
    UsePoorLink(kShape);
  }
};

// Through the poor link: one kill is one line on both clients, and only the victim's death screen
// names the killer, until the respawn.
TEST_F(LaggedLookTest, AKillIsOneFeedLineOnEveryClientAndTheVictimsDeathScreenNamesTheKiller) {
  GameClient& a = Enter("Alice");
  GameClient& b = Enter("Bob");
  Unlock(a, 27);
  Place(b, 3, false);
  Place(a, 0, true);
  ASSERT_TRUE(CopiesCaughtUp(0.1f));
  PlayerController* bob = b.Mine();
  // A shot may miss or arrive late, so up to eight are fired, each with a refilled magazine and up
  // to 45 frames to take effect. The loop stops as soon as Bob is dead on his own client, and the
  // ASSERT after it decides whether that was enough.
  for (int shot = 0; shot < 8 && !bob->isDead; ++shot) {
    On(a, [&] { a.Mine()->CurrentBullets = a.Mine()->MaxBullets; });
    Fire(a, 27);
    PumpUntil([&] { return bob->isDead; }, 45);
  }
  ASSERT_TRUE(bob->isDead);
  // The whole list is compared, so a second line for the same kill fails just as a missing one
  // does.
  const std::vector<std::string> line = {"Alice defeated Bob"};
  for (GameClient* seen : {&a, &b}) {
    SCOPED_TRACE(seen->net().nickName());
    // KillFeed::Instance() takes no client either, so it is read inside On to get the feed of the
    // client being checked.
    auto lines = [&] { return On(*seen, [] { return KillFeed::Instance()->lines(); }); };
    EXPECT_TRUE(PumpUntil([&] { return lines() == line; }, 300)) << lines().size() << " lines";
  }
  // Looking again after 30 more frames catches a duplicate line that arrives late, which the wait
  // above would have missed by stopping at the first match.
  Pump(30);
  for (GameClient* seen : {&a, &b}) EXPECT_EQ(On(*seen, [] { return KillFeed::Instance()->lines(); }), line);
  // The labels go with the body and come back with it.
  auto labelsShown = [&](GameClient& seen) { return Look(seen, b)->overhead->gameObject().activeSelf(); };
  EXPECT_TRUE(PumpUntil([&] { return !labelsShown(a) && !labelsShown(b); }, 120));
  UIManager* screen = Screen(b);
  EXPECT_TRUE(PumpUntil([&] { return screen->respawnPanel->activeSelf(); }, 120));
  EXPECT_EQ(screen->killerText->text, "by Alice");
  // The expected colour is taken from Alice's fighter as Bob's client shows it, so the name on the
  // screen matches the fighter he sees.
  EXPECT_EQ(screen->killerText->color, FighterPalette()[static_cast<size_t>(Look(b, a)->colorIndex())].body);
  EXPECT_EQ(Screen(a)->killerText->text, "");
  ASSERT_TRUE(RespawnWhenReady(b));
  // Read without a wait, so the name must already be cleared when RespawnWhenReady returns. The
  // labels below do get time, because Alice's client learns of the respawn over the slow link.
  EXPECT_EQ(screen->killerText->text, "");
  EXPECT_TRUE(PumpUntil([&] { return labelsShown(a) && labelsShown(b); }, 300));
}

}  // namespace
}  // namespace bv::test
