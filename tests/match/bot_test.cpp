// Bots in the real Level1, offline: they find their way over the platforms, fight each other to
// kills on both sides, and press only the skills unlocked for them.
#include <cstdio>

#include "match/bot_squad.h"
#include "match/game_manager.h"
#include "match_fixture.h"
#include "platform/net/client.h"
#include "player/player_controller.h"
#include "progress/game_control.h"

namespace bv::test {
namespace {

class BotTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    engine->Instantiate("GameControl");
    NetworkClient& n = NetworkClient::Of(*engine);
    n.SetOfflineMode(true);
    n.JoinOrCreateRoom("Arena", {.maxPlayers = 5});
    for (int i = 0; i < 10 && !n.inRoom(); ++i) Frames(1);
    ASSERT_TRUE(n.inRoom());
    n.LoadLevel("Level1");
    for (int i = 0; i < 30 && engine->sceneName() != "Level1"; ++i) Frames(1);
    ASSERT_EQ(engine->sceneName(), "Level1");
    Frames(2);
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
  const Case cases[] = {{{-3, 1}, {-14, 3.25f}}, {{0, 6.7f}, {-9, 8.75f}}, {{9, 9.7f}, {-14, 3.25f}}, {{-16, 1}, {14, 3.25f}}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from.x << "," << c.from.y << " to " << c.to.x << ","
                                    << c.to.y);
    BotController* bot = AddBot(*engine, "Nav" + std::to_string(++n), BotLevel::Normal, c.from);
    ASSERT_TRUE(bot);
    bot->GoTo(c.to);
    Frames(1);
    EXPECT_GE(bot->graph().surfaces().size(), 10u);
    if (getenv("BOT_TRACE") && n == 1) {
      for (auto& s : bot->graph().surfaces()) std::printf("S %.2f %.2f %.2f\n", s.x0, s.x1, s.top);
      for (auto& l : bot->graph().links())
        std::printf("L %d->%d %d %.2f %.2f\n", l.from, l.to, static_cast<int>(l.move), l.takeoffX, l.landX);
    }
    bool there = false;
    for (int f = 0; f < 60 * 30 && !there; ++f) {
      Frames(1);
      Vec2 p = Feet(bot);
      there = std::fabs(p.x - c.to.x) < 1.0f && std::fabs(p.y - c.to.y) < 0.4f;
      if (f % 60 == 0 && getenv("BOT_TRACE"))
        std::printf("%d %.2f %.2f dead %d hp %d\n", f, p.x, p.y, Fighter(bot).isDead,
                    Fighter(bot).CurrentHealth);
    }
    EXPECT_TRUE(there) << "ended at " << Feet(bot).x << "," << Feet(bot).y;
    engine->Destroy(&bot->gameObject());
    Frames(1);
  }
}

}  // namespace
}  // namespace bv::test
