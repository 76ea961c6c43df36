// The leaderboard page in a real browser: headless Chromium (Debian's chromium) loads it from the
// server, and the test reads ranks and names from the DOM the browser built. Screenshots for a
// phone and a desktop window land in the build folder for a look by eye.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

#include "leaderboard_fixture.h"

extern char** environ;

namespace bv::test {
namespace {

std::string FindChromium() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/chromium";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PageBrowserTest : public LeaderboardTest {
 protected:
  void SetUp() override {
    chromium = FindChromium();
    if (chromium.empty())
      GTEST_SKIP() << "chromium is not installed (Debian package chromium): browser test skipped";
    LeaderboardTest::SetUp();
  }

  // Runs chromium with the usual quiet flags plus extra, stdout to a file; true when it exited 0.
  bool RunChromium(std::vector<std::string> extra, const std::filesystem::path& out) {
    std::vector<std::string> args{
        chromium,
        "--headless",
        "--disable-gpu",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--hide-scrollbars",
        "--user-data-dir=" + (dir / ("profile-" + std::to_string(++runs))).string()};
    if (geteuid() == 0) args.push_back("--no-sandbox");  // Chromium's sandbox refuses to run as root
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, chromium.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return false;
    // A browser that hangs must not hang the suite: it gets two minutes.
    int status = 0;
    for (int i = 0; i < 1200; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }

  std::string PageUrl() const {
    return "http://127.0.0.1:" + std::to_string(server->port()) + "/leaderboard";
  }
  std::string chromium;
  int runs = 0;
};

TEST_F(PageBrowserTest, TheBrowserShowsRanksAndNamesInOrder) {
  auto& s = StartServer();
  const std::pair<const char*, int> players[] = {
      {"anna", 120}, {"bo", 90}, {"%3Cb%3Ecy%3C%2Fb%3E", 300}, {"Ay%C5%9Fe", 150}, {"dee%20dee", 5}};
  for (auto& [name, score] : players) ASSERT_EQ(s.Get(AddPath(name, std::to_string(score)))->status, 200);

  auto dom = dir / "dom.html";
  ASSERT_TRUE(RunChromium({"--dump-dom", PageUrl()}, dom));
  std::string html = ReadAll(dom);
  std::regex row(
      R"re(<tr class="entry"><td class="rank">(\d+)</td><td class="name">([^<]*)</td><td class="score">(\d+)</td></tr>)re");
  std::vector<std::string> got;
  for (std::sregex_iterator it(html.begin(), html.end(), row), end; it != end; ++it)
    got.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
  EXPECT_EQ(got, (std::vector<std::string>{"1 &lt;b&gt;cy&lt;/b&gt; 300", "2 Ayşe 150", "3 anna 120",
                                           "4 bo 90", "5 dee dee 5"}))
      << html;
  EXPECT_EQ(html.find("<b>"), std::string::npos);  // a name never becomes markup

  for (auto [what, size] : {std::pair{"phone", "390,844"}, std::pair{"desktop", "1280,800"}}) {
    SCOPED_TRACE(what);
    std::filesystem::path shot =
        std::filesystem::path(BV_BINARY_DIR) / ("leaderboard-" + std::string(what) + ".png");
    std::filesystem::remove(shot);
    ASSERT_TRUE(
        RunChromium({"--screenshot=" + shot.string(), std::string("--window-size=") + size, PageUrl()},
                    dir / "shot.log"));
    std::string png = ReadAll(shot);
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
  }
}

}  // namespace
}  // namespace bv::test
