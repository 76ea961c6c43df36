/*
 * Checks the lobby's rules that need no screen or server: which level a stored choice means, what
 * a room is called, which room a quick match enters, which addresses pass and how the status and
 * failure lines read. Most tests walk a table of inputs and expected results with EXPECT, so one
 * wrong row does not hide those after it. The server list test instead carries one Prefs object
 * through its steps, and their order matters there.
 */
#include "lobby/lobby_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "lobby/server_setting.h"
#include "platform/core/prefs.h"

namespace bv::lobby {
namespace {

// The match is a case-sensitive search inside the text. "Level10" also contains "Level1", so the
// longer name has to win, while "Level11" holds no other level than "Level1" and falls to it.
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

// The joining space is added only when something was typed, and typed blanks are kept: " a b "
// after "Level10" gives two spaces in the middle and one at the end.
TEST(LobbyRules, RoomNames) {
  EXPECT_EQ(RoomNameFor("Level3", ""), "Level3");
  EXPECT_EQ(RoomNameFor("Level3", "fun"), "Level3 fun");
  EXPECT_EQ(RoomNameFor("Level10", " a b "), "Level10  a b ");
}

TEST(LobbyRules, OnlineButtonFollowsTheDigits) {
  // No threshold explains these rows: "19" and "21" show the button, "2", "10" and "20" do not.
  // Each shown count has a 1 and no 0 among its digits.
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
    // Both checks receive the finished line with its "Status: " prefix, not the bare state.
    // "Joined" must not pass for "JoinedLobby", nor "ConnectingToMaster" for "ConnectedToMaster".
    std::string line = StatusText(c.state);
    EXPECT_EQ(line, std::string("Status: ") + c.state);
    EXPECT_EQ(StatusShowsEntry(line), c.entry) << c.state;
    EXPECT_EQ(StatusShowsRetry(line), c.retry) << c.state;
  }
}

TEST(LobbyRules, LowerCase) { EXPECT_EQ(LowerCase("HeLLo World 1!"), "hello world 1!"); }

}  // namespace
}  // namespace bv::lobby

namespace bv::lobby {
namespace {

TEST(LobbyRules, QuickMatchPicksTheFullestRoomOfTheLevelWithSpace) {
  // Five places and open are the defaults, so a row spells out only what makes its room special.
  auto room = [](const char* name, int players, int max = 5, bool open = true) {
    return RoomInfo{name, players, max, open};
  };
  const struct {
    const char* what;
    std::vector<RoomInfo> rooms;
    // Names in this set are ruled out twice: such a room is not joined, and its name is not used
    // for a new one.
    std::set<std::string> tried;
    // With create set, the name is for a new room; otherwise it is a listed room to join. When
    // "Level1" and "Level1 2" are both full, numbering goes on to "Level1 3".
    QuickMatchChoice want;
  } cases[] = {
      {"no rooms: the level's own", {}, {}, {"Level1", true}},
      {"fullest with space",
       {room("Level1", 2), room("Level1 fun", 4), room("Level1 x", 1)},
       {},
       {"Level1 fun", false}},
      {"full and closed rooms skipped",
       {room("Level1", 5), room("Level1 fun", 4, 5, false), room("Level1 x", 1)},
       {},
       {"Level1 x", false}},
      {"other levels ignored",
       {room("Level10", 4), room("Level1x", 3), room("Level2", 1)},
       {},
       {"Level1", true}},
      {"all full: next free number", {room("Level1", 5), room("Level1 2", 5)}, {}, {"Level1 3", true}},
      {"tried rooms skipped", {room("Level1", 4), room("Level1 2", 1)}, {"Level1"}, {"Level1 2", false}},
      {"a tried name is not opened again", {}, {"Level1"}, {"Level1 2", true}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    QuickMatchChoice got = ChooseQuickMatch(c.rooms, "Level1", c.tried);
    EXPECT_EQ(got.room, c.want.room);
    EXPECT_EQ(got.create, c.want.create);
  }
}

// The port may be left out, but a colon demands one from 1 to 65535 with nothing after it. Spaces,
// slashes and semicolons in the host are refused.
TEST(LobbyRules, ServerAddressesAreCheckedBeforeUse) {
  const struct {
    const char* address;
    bool ok;
  } cases[] = {{"127.0.0.1:24170", true},
               {"play.example.org", true},
               {"host-1:1", true},
               {"h:65535", true},
               {"", false},
               {":24170", false},
               {"h:0", false},
               {"h:65536", false},
               {"h:24170x", false},
               {"h:", false},
               {"bad host:1", false},
               {"h/../x:1", false},
               {"h;rm:1", false}};
  // The check returns its complaint, so an empty result means the address is accepted.
  for (auto& c : cases) EXPECT_EQ(CheckServerAddress(c.address).empty(), c.ok) << c.address;
}

TEST(LobbyRules, ServerListKeepsTheChosenFirstAndDropsBadLines) {
  Prefs prefs("");
  EXPECT_TRUE(ListedServers(prefs).empty());
  EXPECT_TRUE(RememberServer(prefs, "a:1"));
  EXPECT_TRUE(RememberServer(prefs, "b:2"));
  // Remembering a known address again makes it the chosen one without listing it twice.
  EXPECT_TRUE(RememberServer(prefs, "a:1"));
  EXPECT_FALSE(RememberServer(prefs, "no good:1"));
  EXPECT_EQ(ChosenServer(prefs), "a:1");
  EXPECT_EQ(ListedServers(prefs), (std::vector<std::string>{"a:1", "b:2"}));
  // The setting holds one address per line. "a:1" is missing from this text yet still comes first,
  // because the chosen server is kept under a key of its own.
  prefs.SetString("servers", "b:2\nbad line\n\nc:3\n");
  EXPECT_EQ(ListedServers(prefs), (std::vector<std::string>{"a:1", "b:2", "c:3"}));
  for (int i = 0; i < 20; ++i) RememberServer(prefs, "h" + std::to_string(i) + ":1");
  EXPECT_EQ(ListedServers(prefs).size(), kMaxListedServers);
  // "h19:1" was remembered last and so is the chosen one; forgetting it clears the choice as well.
  ForgetServer(prefs, "h19:1");
  EXPECT_EQ(ChosenServer(prefs), "");
  prefs.SetString("server", "x y");
  EXPECT_EQ(ChosenServer(prefs), "");  // a damaged setting is the default, never used as it stands
}

TEST(LobbyRules, ReconnectWaitsDoubleUpToThirtySeconds) {
  std::vector<double> waits;
  // Attempts count from 1 and the wait is 2^(attempt-1) seconds: the fifth gives 16, the sixth
  // would give 32 and is cut to 30.
  for (int attempt = 1; attempt <= 8; ++attempt) waits.push_back(ReconnectDelay(attempt, 30));
  EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8, 16, 30, 30, 30}));
  // 2^999 fits no integer type, so the limit has to hold without an overflow on the way.
  EXPECT_EQ(ReconnectDelay(1000, 30), 30);
}

TEST(LobbyRules, ConnectionLineSaysWhatIsHappening) {
  ConnectionView v;
  v.server = "h:1";
  // The line shows attempt plus one, so 2 reads "attempt 3", and rounds seconds up, so 3.2 reads
  // "4 s". everConnected decides between a lost connection and a server that never answered; with
  // no flag set the line asks for Reconnect.
  const struct {
    const char* what;
    std::function<void(ConnectionView&)> set;
    const char* line;
  } cases[] = {
      {"connected", [](auto& x) { x.connected = true, x.roundTripMs = 23; }, "Connected to h:1 (23 ms)"},
      {"first try", [](auto& x) { x.connecting = true; }, "Connecting to h:1 ..."},
      {"retrying", [](auto& x) { x.connecting = true, x.attempt = 2; },
       "Reconnecting to h:1 (attempt 3) ..."},
      {"lost, waiting",
       [](auto& x) { x.reconnecting = true, x.everConnected = true, x.secondsUntilRetry = 3.2; },
       "Connection to h:1 lost. Trying again in 4 s ..."},
      {"never there", [](auto& x) { x.reconnecting = true, x.secondsUntilRetry = 1; },
       "No server answers at h:1. Trying again in 1 s ..."},
      {"given up by the player", [](auto&) {}, "Not connected to h:1. Press Reconnect to try again."},
      {"offline", [](auto& x) { x.offline = true; }, "Playing offline. Create / Join goes back online."},
  };
  for (auto& c : cases) {
    // Each case changes a fresh copy, so no flag carries over to the next.
    ConnectionView x = v;
    c.set(x);
    EXPECT_EQ(ConnectionLine(x), c.line) << c.what;
  }
}

TEST(LobbyRules, FailureLinesNameTheRoomAndTheWayOut) {
  // The first argument tells creating (true) from joining (false), which changes the wording.
  EXPECT_EQ(RoomFailureText(true, "Level1 fun", net::ErrorCode::NameTaken),
            "Room \"Level1 fun\" already exists: type another name, or tap it in the list to join.");
  EXPECT_EQ(RoomFailureText(false, "Level1", net::ErrorCode::RoomFull),
            "Room \"Level1\" is full: pick another room or press Quick match.");
  EXPECT_EQ(RoomFailureText(false, "Level1", net::ErrorCode::BadName),
            "Could not join \"Level1\": bad name.");
}

}  // namespace
}  // namespace bv::lobby
