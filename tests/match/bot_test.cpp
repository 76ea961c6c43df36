// Bots in the real Level1, offline: they find their way over the platforms, fight each other and
// press only the skills unlocked for them.
#include <cmath>
#include <map>
#include <string>

#include "level/bullet.h"
#include "match/bot_squad.h"
#include "match/game_manager.h"
#include "match/scoreboard.h"
#include "match_fixture.h"
#include "platform/net/client.h"
#include "player/player_controller.h"

namespace bv::test {
namespace {

class BotTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    EnterOffline("Level1");
  }
  PlayerController& Fighter(BotController* b) { return *b->GetComponent<PlayerController>(); }
  Vec2 Feet(BotController* b) { return Fighter(b).transform().position().xy() - Vec2{0, 0.9f}; }
  int Counter(PlayerRef p, const char* key) {
    const NetValue* v = NetworkClient::Of(*engine).PlayerProperty(p, key);
    const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? *i : -1;
  }
};

TEST_F(BotTest, ReachesAPointOnAnotherPlatform) {
  struct Case {
    Vec2 from, to;
  };
  // Up from the ground past a crate, up from one platform to the next, and down across the level.
  const Case cases[] = {
      {{-3, 1}, {-14, 3.25f}}, {{0, 6.7f}, {-9, 8.75f}}, {{9, 9.7f}, {-14, 3.25f}}, {{-16, 1}, {14, 3.25f}}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from.x << "," << c.from.y << " to " << c.to.x << ","
                                    << c.to.y);
    BotController* bot = AddBot(*engine, "Nav" + std::to_string(++n), BotLevel::Normal, c.from);
    ASSERT_TRUE(bot);
    bot->GoTo(c.to);
    Frames(1);
    EXPECT_GE(bot->graph().surfaces().size(), 10u);
    bool there = false;
    for (int f = 0; f < 60 * 30 && !there; ++f) {
      Frames(1);
      Vec2 p = Feet(bot);
      there = std::fabs(p.x - c.to.x) < 1.0f && std::fabs(p.y - c.to.y) < 0.4f;
    }
    EXPECT_TRUE(there) << "ended at " << Feet(bot).x << "," << Feet(bot).y;
    engine->Destroy(&bot->gameObject());
    Frames(1);
  }
}

// A bot drives the player's own fighter too (the load generator's players): it reads the bot, not
// the input held the other way.
TEST_F(BotTest, ABotDrivesThePlayersOwnFighterInPlaceOfTheInput) {
  GameObject* own = PlayerController::LocalPlayerInstance();
  ASSERT_TRUE(own);
  auto& bot = own->AddComponent<BotController>();
  engine->input().SetAxis("Horizontal", 1);
  Frames(1);
  bot.GoTo({-14, 3.25f});
  bool there = false;
  for (int f = 0; f < 60 * 30 && !there; ++f) {
    Frames(1);
    Vec2 p = own->transform().position().xy() - Vec2{0, 0.9f};
    there = std::fabs(p.x + 14) < 1.0f && std::fabs(p.y - 3.25f) < 0.4f;
  }
  EXPECT_TRUE(there);
  EXPECT_EQ(own->GetComponent<PlayerController>()->m_Player, NetworkClient::Of(*engine).localPlayer());
}

// Two bots of a level fight for at most a minute: each kills the other at least once. (Easy bots
// may not: they are slow to strike and only punch.)
TEST_F(BotTest, AMinuteOfFightingGivesKillsOnBothSides) {
  for (BotLevel level : {BotLevel::Normal, BotLevel::Hard}) {
    SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level));
    const std::string tag = std::to_string(static_cast<int>(level));
    BotController* a = AddBot(*engine, "Rin" + tag, level, {-8, 1});
    BotController* b = AddBot(*engine, "Kai" + tag, level, {8, 1});
    ASSERT_TRUE(a && b);
    const PlayerRef ra = Fighter(a).m_Player, rb = Fighter(b).m_Player;
    for (int f = 0; f < 60 * 60 && (Counter(ra, kPlayerKills) < 1 || Counter(rb, kPlayerKills) < 1); ++f)
      Frames(1);
    EXPECT_GE(Counter(ra, kPlayerKills), 1);
    EXPECT_GE(Counter(rb, kPlayerKills), 1);
    // Traps kill too, and the player's own fighter stands in the level: a kill is a death of
    // the other bot or of the player; the other bot's death is counted a frame after the kill.
    for (BotController* bot : {a, b}) bot->SetEnabled(false);
    Frames(10);
    const int own = std::max(0, Counter(NetworkClient::Of(*engine).localPlayer(), kPlayerDeath));
    EXPECT_LE(Counter(ra, kPlayerKills), Counter(rb, kPlayerDeath) + own);
    EXPECT_LE(Counter(rb, kPlayerKills), Counter(ra, kPlayerDeath) + own);
    for (BotController* bot : {a, b}) engine->Destroy(&bot->gameObject());
    Frames(1);
  }
}

// Three bots of different levels for a minute: they press only the skills unlocked for them, so
// the fighter never goes through the locked move, and every one of them fires.
TEST_F(BotTest, AMinuteOfFightingUsesUnlockedSkillsOnly) {
  BotController* a = AddBot(*engine, "Rin", BotLevel::Hard, {-3, 1});
  BotController* b = AddBot(*engine, "Kai", BotLevel::Normal, {4, 1});
  BotController* c = AddBot(*engine, "Mox", BotLevel::Easy, {-10, 1});
  ASSERT_TRUE(a && b && c);
  Seconds(60);
  int hits = 0;
  for (BotController* bot : {a, b, c}) hits += Fighter(bot).TriggerCount("IsHurting");
  EXPECT_GE(hits, 5);
  for (BotController* bot : {a, b, c}) {
    SCOPED_TRACE(Fighter(bot).NickName(Fighter(bot).m_Player));
    int fired = 0;
    for (auto& [button, count] : bot->presses()) {
      if (button.size() < 2 || button[0] != 'F') continue;
      fired += count;
      EXPECT_TRUE(bot->Unlocked(std::stoi(button.substr(1)))) << button;
    }
    EXPECT_GE(fired, 5);
    EXPECT_EQ(Fighter(bot).TriggerCount("kentuta"), 0);
  }
}

// Shots flying at a standing bot at body height: a hard bot jumps over most, an easy one over none.
TEST_F(BotTest, AHardBotJumpsOverIncomingShots) {
  // Alone in the level, a bot stands still.
  if (GameObject* own = PlayerController::LocalPlayerInstance()) engine->Destroy(own);
  const PlayerRef shooter = NetworkClient::Of(*engine).AddOfflinePlayer("Shooter");
  struct Case {
    BotLevel level;
    int maxHits, minHits;
  };
  constexpr int kShots = 6;
  for (const Case& c : {Case{BotLevel::Hard, 1, 0}, Case{BotLevel::Easy, kShots, kShots}}) {
    SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(c.level));
    BotController* bot = AddBot(*engine, c.level == BotLevel::Hard ? "Hard" : "Easy", c.level, {13, 4});
    ASSERT_TRUE(bot);
    PlayerController& f = Fighter(bot);
    Seconds(1);
    ASSERT_TRUE(f.m_IsGrounded);
    for (int shot = 0; shot < kShots; ++shot) {
      f.CurrentHealth = f.MaxHealth;
      const Vec3 at = f.transform().position();
      GameObject* bolt = engine->Instantiate(TemplateRef{"bp5"}, {at.x - 7, at.y + 0.3f, 0}, 0);
      ASSERT_TRUE(bolt);
      bolt->GetComponent<BulletStatic>()->Initialize(1, shooter);
      Seconds(1.5f);
    }
    const int hits = f.TriggerCount("IsHurting");
    EXPECT_LE(hits, c.maxHits);
    EXPECT_GE(hits, c.minHits);
    engine->Destroy(&bot->gameObject());
    Frames(1);
  }
}

// A driver that plays a fixed list of presses, one per frame number.
class ScriptedDriver : public FighterDriver {
 public:
  std::map<int, std::string> at;  // frame -> button
  float axis = 0;
  void Think(PlayerController&) override { ++frame_; }
  bool ButtonDown(std::string_view name) const override {
    auto it = at.find(frame_);
    return it != at.end() && it->second == name;
  }
  float Axis(std::string_view) const override { return axis; }
  bool Unlocked(int) const override { return true; }
  void Down(PlayerController&) override {}
  void Restart() { frame_ = 0; }

 private:
  int frame_ = 0;
};

// The blink clip moves the fighter on the ground and in the air alike (in the air the fall pose
// used to cut the clip before it moved).
TEST_F(BotTest, BlinkCarriesTheFighterOnTheGroundAndInTheAir) {
  for (bool inAir : {false, true}) {
    SCOPED_TRACE(inAir ? "in the air" : "on the ground");
    NetworkClient& n = NetworkClient::Of(*engine);
    PlayerRef who = n.AddOfflinePlayer(inAir ? "Air" : "Floor");
    GameObject* go = PlayerController::InstantiateDriven(*engine, who, {-3, 1, 0});
    ASSERT_TRUE(go);
    auto& f = *go->GetComponent<PlayerController>();
    ScriptedDriver d;
    f.DriveBy(&d);
    Frames(30);
    ASSERT_TRUE(f.m_IsGrounded);
    d.Restart();
    d.at[2] = inAir ? "Jump" : "Blink";
    if (inAir) d.at[12] = "Blink";
    const float x0 = f.transform().position().x;
    bool airborneAtBlink = false;
    for (int i = 0; i < 40; ++i) {
      Frames(1);
      if (i == 10) airborneAtBlink = !f.m_IsGrounded;
    }
    EXPECT_EQ(airborneAtBlink, inAir);
    EXPECT_NEAR(f.transform().position().x - x0, f.blinkDistance, 0.3f);
    f.DriveBy(nullptr);
    engine->Destroy(go);
    Frames(1);
  }
}

}  // namespace
}  // namespace bv::test
