/*
 * Covers the online high score list from the received text to the rows on screen. ParseHighscores
 * turns lines of bar-separated fields into entries or refuses the text as a whole;
 * DisplayHighscores writes entries into its text rows, and Highscores builds the request addresses
 * and keeps a single instance. DisplayTest sets both components on one panel, where they find each
 * other by the end of the first frame.
 */
#include "frontend/highscores.h"
#include "frontend_fixture.h"
#include "platform/services/services.h"
#include "platform/ui/graphics.h"

namespace bv::test {
namespace {

TEST(HighscoreParsing, LinesGiveNameAndScoreInTheServicesOrder) {
  const struct {
    const char* what;
    const char* text;
    // No value means the whole text is refused, even when earlier lines were good. Empty text is
    // different: it gives a list with no entries, which is why that case spells out the vector
    // type.
    std::optional<std::vector<std::pair<std::string, int>>> list;
  } cases[] = {
      {"two lines with further fields",
       "anna|120|0||12/24/2026|0\nbo|90|0||12/24/2026|1\n",
       {{{"anna", 120}, {"bo", 90}}}},
      {"empty lines dropped, no final line feed", "\n\nanna|120\n\nbo|90", {{{"anna", 120}, {"bo", 90}}}},
      {"name as received", "a%20b|5\n  spaced  |7\n", {{{"a%20b", 5}, {"  spaced  ", 7}}}},
      {"negative score", "x|-3\n", {{{"x", -3}}}},
      {"empty text", "", std::vector<std::pair<std::string, int>>{}},
      {"a line without a bar stops it", "anna|120\nbroken\n", std::nullopt},
      {"a score that is not a number", "anna|12x\n", std::nullopt},
      {"no score", "anna|\n", std::nullopt},
      {"a fraction", "anna|1.5|z\n", std::nullopt},
      {"too big for an int", "anna|99999999999\n", std::nullopt},
      {"carriage return stays in the field", "anna|120\r\n", std::nullopt}};
  // The score is the text between the first bar and the next bar or line feed, and all of it must
  // be a number: "120\r" and "12x" fail, and 99999999999 exceeds the int limit of 2147483647.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = ParseHighscores(c.text);
    ASSERT_EQ(got.has_value(), c.list.has_value());
    // The check above made both sides agree, so past this line c.list holds a value.
    if (!got) continue;
    std::vector<std::pair<std::string, int>> flat;
    for (auto& h : *got) flat.emplace_back(h.username, h.score);
    EXPECT_EQ(flat, *c.list);
  }
}

class DisplayTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    GameObject& canvas = engine->CreateObject("Canvas");
    canvas.AddComponent<UICanvas>();
    GameObject& panel = engine->CreateObject("Board", &canvas.transform());
    panel.AddComponent<RectTransform>();
    display = &panel.AddComponent<DisplayHighscores>();
    scores = &panel.AddComponent<Highscores>();
    // The rows must be in the list before the frame below runs, after which they read
    // "Fetching...".
    for (int i = 0; i < 3; ++i) {
      GameObject& row = engine->CreateObject("Row", &panel.transform());
      row.AddComponent<RectTransform>();
      display->highscoreFields.emplace_back(&row.AddComponent<Text>());
    }
    Frames(1);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (auto& t : display->highscoreFields) out.push_back(t->text);
    return out;
  }
  DisplayHighscores* display = nullptr;
  Highscores* scores = nullptr;
};

TEST_F(DisplayTest, RanksReadFetchingThenTheListAndOnlyTheRankBeyondIt) {
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1. Fetching...", "2. Fetching...", "3. Fetching..."}));
  EXPECT_EQ(display->highscoresManager.get(), scores);
  EXPECT_EQ(scores->highscoreDisplay.get(), display);
  // Two entries for three rows: the third keeps its rank and loses the waiting text. The fields
  // after the score are not shown.
  display->OnHighscoresDownloaded(*ParseHighscores("anna|120|0||x|0\nbo|90|0||x|1\n"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1. anna - 120", "2. bo - 90", "3. "}));
}

TEST_F(DisplayTest, TheFirstPanelIsTheInstanceAndAddressesComeFromTheSettings) {
  EXPECT_EQ(Highscores::instance(), scores);
  GameObject& other = engine->CreateObject("Other");
  other.AddComponent<Highscores>();
  // A Ref turns empty when its object is destroyed, so it can be tested after the frame that
  // removes the second panel.
  Ref<GameObject> second = &other;
  Frames(1);
  EXPECT_FALSE(second);
  EXPECT_EQ(Highscores::instance(), scores);

  ServiceSettings s = Services::Of(*engine).settings();
  s.web.leaderboardBase = "http://scores.example.com/lb";  // a missing final "/" is added
  s.web.leaderboardWriteCode = "W";
  s.web.leaderboardReadCode = "R";
  Services::Of(*engine).SetSettings(s);
  // The name is percent-encoded: a raw "/" would split the path, and a raw "|" would split the
  // fields of the list.
  EXPECT_EQ(scores->UploadUrl("anna b/c|d", 120), "http://scores.example.com/lb/W/add/anna%20b%2Fc%7Cd/120");
  EXPECT_EQ(scores->DownloadUrl(), "http://scores.example.com/lb/R/pipe/");
}

}  // namespace
}  // namespace bv::test
