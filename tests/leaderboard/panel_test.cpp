// The game's leaderboard panel against the real service on loopback.
#include <atomic>
#include <thread>

#include "../support/game_fixture.h"
#include "frontend/highscores.h"
#include "leaderboard_fixture.h"
#include "platform/net/client.h"
#include "platform/services/services.h"
#include "platform/ui/graphics.h"
#include "progress/game_control.h"

namespace bv::test {
namespace {

// A panel with three text rows, built by hand in a running engine and pointed at a service of its
// own. Play starts the transfers, and their results show up in the texts and the log only as the
// tests run frames, so a check has to follow a FramesUntil.
class PanelTest : public GameTest {
 protected:
  PanelTest() : GameTest(5, "panel") {}
  void SetUp() override {
    GameTest::SetUp();
    board.dbPath = (dir / "scores.db").string();
    board.writeCode = kWriteCode;
    board.readCode = kReadCode;
    service = std::make_unique<LeaderboardServer>(board);
    std::string err;
    ASSERT_TRUE(service->Start(&err)) << err;
    // Needs the service to exist, because UseCodes takes the address from it.
    UseCodes(kWriteCode, kReadCode);

    // Play sets the score through GameControl::control(), so this object has to be there before a
    // test calls it.
    engine->CreateObject("Progress").AddComponent<GameControl>();
    GameObject& canvas = engine->CreateObject("Canvas");
    canvas.AddComponent<UICanvas>();
    GameObject& panel = engine->CreateObject("Board", &canvas.transform());
    panel.AddComponent<RectTransform>();
    highscores = &panel.AddComponent<Highscores>();
    display = &panel.AddComponent<DisplayHighscores>();
    for (int i = 0; i < 3; ++i) {
      GameObject& row = engine->CreateObject("Row" + std::to_string(i), &panel.transform());
      row.AddComponent<RectTransform>();
      // The order of this vector is the order of the ranks: element 0 is the row that shows "1. ".
      display->highscoreFields.emplace_back(&row.AddComponent<Text>());
    }
    // After this frame the rows read "1. Fetching..." and so on, the state from which the tests
    // start.
    Frames(1);
  }
  void TearDown() override {
    // Does nothing when a test has already reset the service itself.
    service.reset();
    GameTest::TearDown();
  }
  void UseCodes(const std::string& write, const std::string& read) {
    // Changes a copy of the current settings and hands it back whole, so the fields not named here
    // keep their values.
    ServiceSettings s = Services::Of(*engine).settings();
    s.web.leaderboardBase = service->base();
    s.web.leaderboardWriteCode = write;
    s.web.leaderboardReadCode = read;
    Services::Of(*engine).SetSettings(s);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (auto& t : display->highscoreFields) out.push_back(t->text);
    return out;
  }
  // Frames until the condition holds, with a little real time for the HTTP workers.
  ::testing::AssertionResult FramesUntil(const std::function<bool()>& done, int maxFrames = 3000) {
    // The condition is tested before each frame, so one that already holds costs none. The default
    // 3000 frames are 50 s of game time but can pass in little more than 3 s of real time.
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return ::testing::AssertionSuccess();
      engine->Frame(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionFailure() << "not reached in " << maxFrames << " frames";
  }
  void Play(const std::string& name, int score) {
    // Name and score must be set before ayoUpdate, which sets off both an upload and a download.
    NetworkClient::Of(*engine).SetNickName(name);
    GameControl::control()->currentScore = score;
    display->ayoUpdate();
  }
  size_t Lines(const std::string& text) const {
    size_t n = 0;
    // Counts log entries that contain the text; an entry containing it twice still counts once.
    for (auto& l : engine->log().Captured()) n += l.text.find(text) != std::string::npos;
    return n;
  }
  // Both parts matter: with no request pending, a routine may still have a reply to work through.
  bool Idle() const { return Services::Of(*engine).http().pending() == 0 && highscores->RoutineCount() == 0; }

  server::LeaderboardConfig board;
  std::unique_ptr<LeaderboardServer> service;
  Highscores* highscores = nullptr;
  DisplayHighscores* display = nullptr;
};

TEST_F(PanelTest, TheUploadedScoreShowsInTheList) {
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1. Fetching...", "2. Fetching...", "3. Fetching..."}));
  // Goes straight to the service, so that the panel also has to show a score it did not upload.
  ASSERT_EQ(service->Get("/lb/" + std::string(kWriteCode) + "/add/bo/90")->status, 200);
  Play("anna banana", 120);
  ASSERT_TRUE(FramesUntil([&] { return Texts()[0] == "1. anna banana - 120"; }));
  EXPECT_TRUE(FramesUntil([&] { return Idle(); }));
  // With two scores for three rows, the last keeps its number and loses the "Fetching..." text.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1. anna banana - 120", "2. bo - 90", "3. "}));
  EXPECT_TRUE(engine->log().Contains("Upload Successful"));
  ASSERT_EQ(highscores->highscoresList.size(), 2u);
  EXPECT_EQ(highscores->highscoresList[1].username, "bo");

  // A lower score later leaves the best one standing.
  Play("anna banana", 30);
  // The first upload's line is still in the capture, so only a count of 2 proves that the second
  // one finished.
  EXPECT_TRUE(FramesUntil([&] { return Idle() && Lines("Upload Successful") == 2; }));
  EXPECT_EQ(Texts()[0], "1. anna banana - 120");
}

TEST_F(PanelTest, RefusalsReachTheLogAndTheTextsStay) {
  const struct {
    const char* what;
    std::string write, read, name;
    int score;
    const char* uploadLine;
    // Null where only the upload is checked. Those cases keep a wrong read code all the same,
    // because a download that succeeded would replace the "Fetching..." texts.
    const char* downloadLine;
  } cases[] = {
      {"wrong codes", std::string(44, 'a'), std::string(24, 'f'), "anna", 5, "Error uploading: HTTP 403",
       "Error Downloading: HTTP 403"},
      {"bad name", kWriteCode, std::string(24, 'f'), "a|b", 5, "Error uploading: HTTP 400", nullptr},
      {"bad score", kWriteCode, std::string(24, 'f'), "anna", -3, "Error uploading: HTTP 400", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last two cases wait for the same "HTTP 400" line, so each case starts its own capture.
    engine->log().StartCapture();
    UseCodes(c.write, c.read);
    Play(c.name, c.score);
    EXPECT_TRUE(FramesUntil([&] { return Idle() && engine->log().Contains(c.uploadLine); }));
    if (c.downloadLine) {
      EXPECT_TRUE(engine->log().Contains(c.downloadLine));
    }
    EXPECT_EQ(Texts()[0], "1. Fetching...");
  }
  // UseCodes changed only the game's side, so the service still takes its own read code here, and
  // the empty list shows that none of the three uploads was stored.
  EXPECT_EQ(service->Get("/lb/" + std::string(kReadCode) + "/pipe/")->body, "");
}

TEST_F(PanelTest, NoServiceIsAnErrorInTheLogOnly) {
  // The settings still hold the address of the stopped service, so both requests find nobody
  // listening.
  service.reset();
  Play("anna", 5);
  EXPECT_TRUE(FramesUntil([&] { return Idle(); }));
  EXPECT_TRUE(engine->log().Contains("Error uploading: could not connect"));
  EXPECT_TRUE(engine->log().Contains("Error Downloading: could not connect"));
  EXPECT_EQ(Texts()[1], "2. Fetching...");
}

TEST_F(PanelTest, ABadLineLeavesTheTextsAsTheyWere) {
  // A service of our own making that answers with a broken list after a good one.
  httplib::Server fake;
  std::atomic<int> served{0};
  fake.Get("/lb/R/pipe/", [&](const httplib::Request&, httplib::Response& res) {
    // The second reply starts with a readable score, anna's 130, before the broken line. The panel
    // must drop such a reply as a whole, so 120 has to stay on show.
    res.set_content(served++ == 0 ? "anna|120|x\nbo|90|y\n" : "anna|130\nbroken line\n", "text/plain");
  });
  int port = fake.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // The port is bound before the thread starts, so its number is known and requests can already
  // connect.
  std::thread serve([&] { fake.listen_after_bind(); });
  ServiceSettings s = Services::Of(*engine).settings();
  s.web.leaderboardBase = "http://127.0.0.1:" + std::to_string(port) + "/lb/";
  s.web.leaderboardReadCode = "R";
  Services::Of(*engine).SetSettings(s);

  highscores->DownloadHighscores();
  EXPECT_TRUE(FramesUntil([&] { return Idle(); }));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1. anna - 120", "2. bo - 90", "3. "}));
  highscores->DownloadHighscores();
  EXPECT_TRUE(FramesUntil([&] { return Idle() && served == 2; }));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1. anna - 120", "2. bo - 90", "3. "}));
  EXPECT_EQ(highscores->highscoresList.size(), 2u);
  // stop() makes listen_after_bind return, which lets join() finish. Destroying a thread that was
  // not joined would end the program.
  fake.stop();
  serve.join();
}

// Two downloads in flight: the older reply arrives last and must not replace the newer list.
TEST_F(PanelTest, AnOlderDownloadArrivingLastIsNotShown) {
  httplib::Server slow;
  std::atomic<int> replies{0};
  std::atomic<bool> release{false};
  slow.Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& res) {
    // Counts requests as they arrive, not as they are answered, so replies is 1 while the first
    // one is still held here.
    if (replies++ == 0) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      res.set_content("old|1|1|x\n", "text/plain");
    } else {
      res.set_content("new|2|1|x\n", "text/plain");
    }
  });
  int port = slow.bind_to_any_port("127.0.0.1");
  std::thread serve([&] { slow.listen_after_bind(); });
  ServiceSettings s = Services::Of(*engine).settings();
  s.web.leaderboardBase = "http://127.0.0.1:" + std::to_string(port) + "/lb/";
  Services::Of(*engine).SetSettings(s);

  highscores->DownloadHighscores();
  // Makes sure that the first download is the one being held; otherwise the second could reach the
  // server before it and swap the roles.
  ASSERT_TRUE(FramesUntil([&] { return replies == 1; }));
  highscores->DownloadHighscores();
  ASSERT_TRUE(FramesUntil([&] { return Texts()[0] == "1. new - 2"; }));
  // The old reply is let go only once the new list is on screen, and the wait for Idle gives it
  // time to arrive before the text is checked again.
  release = true;
  EXPECT_TRUE(FramesUntil([&] { return Idle(); }));
  EXPECT_EQ(Texts()[0], "1. new - 2");
  slow.stop();
  serve.join();
}

}  // namespace
}  // namespace bv::test
