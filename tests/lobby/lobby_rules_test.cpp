#include "lobby/lobby_rules.h"

#include <gtest/gtest.h>

namespace bv::lobby {
namespace {

TEST(LobbyRules, LevelFromChoiceLaterMatchesWin) {
  const struct {
    const char* stored;
    std::optional<std::string> level;
  } cases[] = {
      {"Level1", "Level1"},  {"Level10", "Level10"},     {"Level9", "Level9"},    {"xxLevel3yy", "Level3"},
      {"", std::nullopt},    {"level3", std::nullopt},   {"Level", std::nullopt}, {"Level0", std::nullopt},
      {"Level11", "Level1"}, {"Level2Level7", "Level7"},
  };
  for (auto& c : cases) EXPECT_EQ(LevelFromChoice(c.stored), c.level) << c.stored;
}

TEST(LobbyRules, RoomNames) {
  EXPECT_EQ(RoomNameFor("Level3", ""), "Level3");
  EXPECT_EQ(RoomNameFor("Level3", "fun"), "Level3 fun");
  EXPECT_EQ(RoomNameFor("Level10", " a b "), "Level10  a b ");
}

TEST(LobbyRules, OnlineButtonFollowsTheDigits) {
  const struct {
    const char* count;
    bool shown;
  } cases[] = {{"0", false}, {"1", true},  {"2", false},  {"9", false}, {"10", false},
               {"11", true}, {"19", true}, {"20", false}, {"21", true}, {"", false}};
  for (auto& c : cases) EXPECT_EQ(OnlineButtonShown(c.count), c.shown) << c.count;
}

TEST(LobbyRules, FeedbackTextsAreExact) {
  EXPECT_EQ(WaitingText(), "Please Wait ...\nLoading Resources ...  \nPlease Be Patient ... ^_^");
  EXPECT_EQ(ConnectingText("127.0.0.1:24170"), "Connecting to: 127.0.0.1:24170");
  EXPECT_EQ(NotConnectedText("Disconnected", "host:1"),
            "Not connected. Check console output. Detailed connection state: Disconnected Server: host:1");
  EXPECT_EQ(PlayerCountText(2, 5), "2/5");
}

TEST(LobbyRules, StatusControlsFitTheState) {
  const struct {
    const char* state;
    bool entry, retry;
  } cases[] = {
      {"ConnectedToMaster", true, false},   {"JoinedLobby", true, false}, {"PeerCreated", false, true},
      {"ConnectingToMaster", false, false}, {"Joined", false, false},     {"Disconnected", false, false},
  };
  for (auto& c : cases) {
    std::string line = StatusText(c.state);
    EXPECT_EQ(line, std::string("Status: ") + c.state);
    EXPECT_EQ(StatusShowsEntry(line), c.entry) << c.state;
    EXPECT_EQ(StatusShowsRetry(line), c.retry) << c.state;
  }
}

TEST(LobbyRules, LowerCase) { EXPECT_EQ(LowerCase("HeLLo World 1!"), "hello world 1!"); }

}  // namespace
}  // namespace bv::lobby
