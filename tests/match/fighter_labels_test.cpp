// The fighters of an offline match with bots in every level, on the designed 1136 x 640 screen:
// each wears its own colour and its name is drawn large enough to read.
#include <cmath>
#include <set>

#include "match/bot_squad.h"
#include "match/kill_feed.h"
#include "match_fixture.h"
#include "platform/net/client.h"
#include "platform/render/screen.h"
#include "platform/ui/ui_system.h"
#include "player/fighter_look.h"
#include "player/player_controller.h"

namespace bv::test {
namespace {

class FighterLabelsTest : public MatchTest {};

// One engine goes through all ten levels. Each round joins a room, orders the bots, loads the
// level, measures the fighters and leaves again, so a round must finish its leaving before the
// next begins.
TEST_F(FighterLabelsTest, InEveryLevelEachFighterHasItsColourAndANameOfAtLeastFourteenPixels) {
  Screen::SetSize(1136, 640);
  engine->Instantiate("GameControl");
  NetworkClient& n = NetworkClient::Of(*engine);
  n.SetOfflineMode(true);
  for (int k = 1; k <= 10; ++k) {
    const std::string level = "Level" + std::to_string(k);
    SCOPED_TRACE(level);
    n.JoinOrCreateRoom(level, {.maxPlayers = 5});
    for (int i = 0; i < 10 && !n.inRoom(); ++i) Frames(1);
    ASSERT_TRUE(n.inRoom());
    // Ordered before the level loads, so that the bots are part of the match from its start.
    OrderBots(*engine, 3, BotLevel::Easy);
    n.LoadLevel(level);
    for (int i = 0; i < 30 && engine->sceneName() != level; ++i) Frames(1);
    ASSERT_EQ(engine->sceneName(), level);
    Frames(10);
    std::set<int> colours;
    int fighters = 0;
    UISystem::Of(*engine)->Layout(true);
    for (PlayerController* p : engine->FindObjectsOfType<PlayerController>()) {
      ++fighters;
      FighterLook* look = p->GetComponent<FighterLook>();
      ASSERT_TRUE(look);
      colours.insert(look->colorIndex());
      ASSERT_TRUE(p->PlayerName && p->PlayerName->rect());
      // The determinant is the factor by which the transform scales areas, so its root is the
      // scale of a length; the absolute value allows for a flipped axis. Font size 28 at half
      // scale has a determinant of 0.25 or -0.25, giving 14 pixels, which just passes.
      const float px =
          p->PlayerName->fontSize * std::sqrt(std::fabs(p->PlayerName->rect()->toPixels().Determinant()));
      EXPECT_GE(px, 14.0f) << p->PlayerName->text;
      EXPECT_GT(p->PlayerName->outlineWidth, 0);
    }
    // The local player and three bots. Four distinct colours mean that no two share one; -1 would
    // count as a colour in the set, so it is ruled out separately.
    EXPECT_EQ(fighters, 4);
    EXPECT_EQ(colours.size(), 4u);
    EXPECT_EQ(colours.count(-1), 0u);
    ASSERT_TRUE(KillFeed::Instance()) << "the level's screen has the kill feed";
    n.LeaveRoom(false);
    for (int i = 0; i < 10 && n.inRoom(); ++i) Frames(1);
    ASSERT_FALSE(n.inRoom());
    // Waits for the level select too, so that this scene change is over before the next round
    // loads its level.
    for (int i = 0; i < 30 && engine->sceneName() != "Levels"; ++i) Frames(1);
  }
}

}  // namespace
}  // namespace bv::test
