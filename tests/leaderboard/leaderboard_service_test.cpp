/*
 * Checks the score service at two levels: the name, score and code rules and the upload limiter
 * are called directly, while the LeaderboardTest cases start a server and talk to it over HTTP.
 * Settings in config have to be changed before StartServer. Uploads then go out as GET requests
 * built by AddPath with the write code, and PipePath reads the result back with the read code, one
 * line of fields split by '|' per name. The log, the HTML page and the database file are checked
 * around that same path.
 */
#include "leaderboard_fixture.h"

namespace bv::test {
namespace {

TEST(LeaderboardRules, NamesAreShortPrintableTextWithoutTheSeparator) {
  const struct {
    // A std::string and not a char pointer, so that the "nul\0x" case keeps all 5 bytes; a pointer
    // would end at the zero and test the valid name "nul".
    std::string name;
    bool ok;
  } cases[] = {{"anna", true},
               {"Rin the Brave", true},
               {"Ayşe", true},
               {"\xE5\xB0\x8F\xE6\x98\x8E", true},  // two CJK characters
               {std::string(20, 'x'), true},
               {std::string(21, 'x'), false},
               {"", false},
               {"   ", false},
               {"a|b", false},
               {"line\nbreak", false},
               {"tab\there", false},
               {std::string("nul\0x", 5), false},
               {"del\x7f", false},
               {"\xC2\x85next", false},     // C1 control
               {"\xE2\x80\xA8sep", false},  // line separator
               {"\xC0\xAF", false},         // overlong "/"
               {"\xED\xA0\x80", false},     // a surrogate
               {"cut\xE5\xB0", false}};     // truncated sequence
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(server::CheckLeaderboardName(c.name, &why), c.ok) << why;
  }
}

TEST(LeaderboardRules, ScoresAreWholeNumbersInRange) {
  const struct {
    const char* text;
    // An empty optional means refused, which keeps the valid score 0 apart from no score.
    std::optional<int64_t> value;
  } cases[] = {{"0", 0},
               {"120", 120},
               {"1000", std::nullopt},
               {"-1", std::nullopt},
               {"+5", std::nullopt},
               {"1e3", std::nullopt},
               {"", std::nullopt},
               {" 5", std::nullopt},
               {"12.5", std::nullopt},
               {"99999999999999999999", std::nullopt}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    // With 999 as the top score, 1000 is the first value too large. The 20-digit case does not
    // even fit int64_t, so it must be refused and not wrap into the range.
    EXPECT_EQ(server::ParseLeaderboardScore(c.text, 999), c.value);
  }
}

TEST(LeaderboardRules, CodesMustHaveTheirFormAndAreNeverQuoted) {
  server::LeaderboardConfig c;
  c.writeCode = kWriteCode;
  c.readCode = kReadCode;
  std::string err;
  EXPECT_TRUE(server::CheckLeaderboardConfig(c, &err)) << err;
  c.writeCode = std::string(kWriteCode).substr(0, 43) + "!";
  EXPECT_FALSE(server::CheckLeaderboardConfig(c, &err));
  EXPECT_EQ(err.find(c.writeCode), std::string::npos);
  // The good write code goes back in first, so that the read code is the only thing left to
  // refuse. Its 24 characters below end in g, which is not a hex digit.
  c.writeCode = kWriteCode;
  c.readCode = "0123456789abcdef0123456g";
  EXPECT_FALSE(server::CheckLeaderboardConfig(c, &err));
  c.readCode = "";
  EXPECT_FALSE(server::CheckLeaderboardConfig(c, &err));
}

TEST_F(LeaderboardTest, UploadThenTheListHasOneBestScorePerName) {
  auto& s = StartServer();
  const struct {
    const char* name;
    const char* score;
  } uploads[] = {{"anna", "120"}, {"bo", "90"}, {"anna", "80"}, {"cy", "90"}, {"bo", "150"}};
  // An upload that does not beat the stored score still gets 200 and "OK": anna's 80 changes
  // nothing after her 120, while bo's 150 replaces the 90.
  for (auto& u : uploads) {
    auto res = s.Get(AddPath(u.name, u.score));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << u.name;
    EXPECT_EQ(res->body, "OK");
  }
  auto res = s.Get(PipePath());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  // Highest first; the older of two equal scores ranks first.
  std::istringstream lines(res->body);
  std::vector<std::string> got;
  // Cuts each line before its second '|'. In "bo|150|1|..." the first is at 2 and the next at 6,
  // so the first 6 characters, "bo|150", remain.
  for (std::string line; std::getline(lines, line);)
    got.push_back(line.substr(0, line.find('|', line.find('|') + 1)));
  EXPECT_EQ(got, (std::vector<std::string>{"bo|150", "anna|120", "cy|90"}));
  // The third field is the place in the list, 1 for bo here.
  EXPECT_NE(res->body.find("bo|150|1|"), std::string::npos);
  EXPECT_EQ(s.Get("/lb/" + std::string(kReadCode) + "/pipe")->status, 200);
}

TEST_F(LeaderboardTest, EscapedNamesArriveAsTypedAndStayLiteral) {
  auto& s = StartServer();
  // "a%2Fb" works only if the path is split before it is unescaped; the other way round the slash
  // would make an extra path segment.
  const std::pair<std::string, std::string> names[] = {{"x%27%3BDROP%20TABLE%20s%3B--", "x';DROP TABLE s;--"},
                                                       {"a%2Fb", "a/b"},
                                                       {"%3Cb%3Ehi%3C%2Fb%3E", "<b>hi</b>"},
                                                       {"Ay%C5%9Fe", "Ayşe"}};
  int score = 10;
  for (auto& [escaped, plain] : names)
    ASSERT_EQ(s.Get(AddPath(escaped, std::to_string(score++)))->status, 200) << plain;
  std::string list = s.Get(PipePath())->body;
  // The '|' added to the name ties the match to the end of the name field. The markup name is
  // expected raw here, since this list is plain text and only the HTML page escapes.
  for (auto& [escaped, plain] : names) EXPECT_NE(list.find(plain + "|"), std::string::npos) << plain;
}

TEST_F(LeaderboardTest, RefusesBadCodesNamesAndScores) {
  auto& s = StartServer();
  std::string wrongWrite = std::string(kWriteCode).substr(0, 43) + "X";
  const struct {
    std::string path;
    int status;
  } cases[] = {{AddPath("anna", "5", wrongWrite), 403},
               {AddPath("anna", "5", kReadCode), 403},
               {AddPath("anna", "5", ""), 403},
               {PipePath("ffffffffffffffffffffffff"), 403},
               {PipePath(kWriteCode), 403},
               {AddPath(std::string(21, 'n'), "5"), 400},
               {AddPath("a%7Cb", "5"), 400},
               {AddPath("a%0Ab", "5"), 400},
               {AddPath("a%0", "5"), 400},
               {AddPath("%FF", "5"), 400},
               {AddPath("", "5"), 400},
               {AddPath("anna", "-5"), 400},
               {AddPath("anna", "1000000001"), 400},
               {AddPath("anna", "abc"), 400},
               {AddPath("anna", ""), 400},
               {"/lb/" + std::string(kWriteCode) + "/delete/anna", 404},
               {"/lb/", 404}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = s.Get(c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
  }
  EXPECT_EQ(s.Get(PipePath())->body, "");  // nothing got in
  // The codes are part of the request paths, so logging a path as it came would fail the checks
  // below. Finding "wrong code" shows that refusals are logged and the log is not just empty.
  std::string log = s.log();
  EXPECT_EQ(log.find(kWriteCode), std::string::npos);
  EXPECT_EQ(log.find(kReadCode), std::string::npos);
  EXPECT_EQ(log.find(wrongWrite), std::string::npos);
  EXPECT_NE(log.find("wrong code"), std::string::npos);
}

TEST_F(LeaderboardTest, AFloodFromOneAddressIsHeldBack) {
  config.uploadsPerMinute = 3;
  auto& s = StartServer();
  std::vector<int> statuses;
  for (int i = 0; i < 5; ++i) statuses.push_back(s.Get(AddPath("anna", std::to_string(i)))->status);
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429, 429}));
  // Guessing at the code counts too, and reading is not limited.
  EXPECT_EQ(s.Get(AddPath("anna", "9", std::string(44, 'a')))->status, 429);
  // The 429 just above, where a wrong code alone would give 403, shows that the limit is applied
  // before the code is compared.
  EXPECT_EQ(s.Get(PipePath())->status, 200);
  // Scores 0, 1 and 2 got in before the limit and 3 and 4 did not, so anna's best is 2.
  EXPECT_NE(s.Get(PipePath())->body.find("anna|2|"), std::string::npos);
}

TEST(UploadLimiter, RefillsOverTimeAndForgetsIdleAddressesWhenFull) {
  // The time in seconds is passed in, so nothing waits. Address a spends its burst of 2 at 0; 5 s
  // bring back only half an upload, 15 s one and a half.
  server::UploadLimiter limiter(6, 2, 2);  // one every 10 s, burst 2, two addresses
  EXPECT_TRUE(limiter.Allow("a", 0));
  EXPECT_TRUE(limiter.Allow("a", 0));
  EXPECT_FALSE(limiter.Allow("a", 5));
  EXPECT_TRUE(limiter.Allow("a", 15));
  EXPECT_TRUE(limiter.Allow("b", 15));
  EXPECT_FALSE(limiter.Allow("c", 15));  // table full of active addresses
  // Forgetting an address that is full again loses nothing, because a new one starts with the full
  // burst too.
  EXPECT_TRUE(limiter.Allow("c", 100));  // a and b are full again: forgotten
  EXPECT_LE(limiter.tracked(), 2u);
}

TEST_F(LeaderboardTest, ScoresSurviveARestartInWalMode) {
  {
    auto& s = StartServer();
    ASSERT_EQ(s.Get(AddPath("anna", "120"))->status, 200);
    ASSERT_EQ(s.Get(AddPath("bo", "90"))->status, 200);
    // Destroys the server that s refers to, so the inner scope ends here and the second start has
    // only the file to go by.
    server.reset();
  }
  auto& s = StartServer();
  EXPECT_EQ(s.Get(AddPath("anna", "100"))->status, 200);  // lower: kept
  // SQLite removes the -wal file when the last connection closes cleanly, so this has to be
  // checked while the server is running.
  EXPECT_TRUE(std::filesystem::exists(config.dbPath + "-wal"));
  std::string list = s.Get(PipePath())->body;
  EXPECT_EQ(list.substr(0, list.find('\n')).substr(0, 9), "anna|120|");
  EXPECT_NE(list.find("bo|90|2|"), std::string::npos);
  server::LeaderboardStore raw;
  std::string err;
  ASSERT_TRUE(raw.Open(config.dbPath, &err)) << err;  // a second connection while the server has it
  EXPECT_EQ(raw.Top(10).size(), 2u);
}

TEST_F(LeaderboardTest, AnUnusableFileStopsTheStartWithAReason) {
  config.dbPath = (dir / "missing-folder" / "scores.db").string();
  // Built directly, so that the test can see Start fail and read its error text.
  LeaderboardServer s(config);
  std::string err;
  EXPECT_FALSE(s.Start(&err));
  EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
}

TEST_F(LeaderboardTest, PageListsTheTopHundredEscaped) {
  auto& s = StartServer();
  // With the upload after the loop this makes 106 names, and the fixture's upload limit must leave
  // room for them all. The page should then hold the 500 and p104 down to p6, which is 100 rows.
  for (int i = 0; i < 105; ++i)
    ASSERT_EQ(s.Get(AddPath("p" + std::to_string(i), std::to_string(i)))->status, 200);
  ASSERT_EQ(s.Get(AddPath("%3Cscript%3Ex%3C%2Fscript%3E", "500"))->status, 200);
  auto res = s.Get("/leaderboard");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  const std::string& html = res->body;
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // Together with the check above this shows that the name is displayed escaped, not merely left
  // out.
  EXPECT_NE(html.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
  size_t rows = 0;
  // ++at steps past the start of the last match; without it find would return the same row
  // forever. The text must match the page's row tag exactly.
  for (size_t at = 0; (at = html.find("<tr class=\"entry\">", at)) != std::string::npos; ++at) ++rows;
  EXPECT_EQ(rows, 100u);
  EXPECT_EQ(html.find("http://"), std::string::npos);  // nothing from outside
  EXPECT_EQ(html.find("https://"), std::string::npos);
}

}  // namespace
}  // namespace bv::test
