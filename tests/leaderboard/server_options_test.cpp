// brawlvane-server itself: a leaderboard it cannot run stops the start, and the message never
// quotes a code.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "leaderboard_fixture.h"

// POSIX leaves this declaration to the program; RunServer passes the variable on so that the child
// gets the test's environment.
extern char** environ;

namespace bv::test {
namespace {

// Runs the server with args; its exit code, stdout and stderr together in *out.
int RunServer(std::vector<std::string> args, const std::filesystem::path& outFile, std::string* out) {
  std::string exe = std::string(BV_BINARY_DIR) + "/src/server/brawlvane-server";
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so stderr joins the file just opened as
  // descriptor 1.
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  // -1 cannot be mistaken for an exit code, which lies between 0 and 255. A server killed by a
  // signal also gives -1.
  if (rc != 0) return -1;
  int status = 0;
  // Waits without a time limit, so this suits only arguments with which the server exits by
  // itself.
  waitpid(pid, &status, 0);
  std::ifstream in(outFile);
  *out = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(LeaderboardTest, TheServerRefusesALeaderboardItCannotRunWithoutQuotingCodes) {
  std::string secret = std::string(kWriteCode).substr(0, 40) + "!!!!";
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {"no HTTP port",
       {"--leaderboard-db", config.dbPath, "--leaderboard-write-code", kWriteCode, "--leaderboard-read-code",
        kReadCode},
       "needs --http-port"},
      {"malformed write code",
       {"--http-port", "1", "--leaderboard-db", config.dbPath, "--leaderboard-write-code", secret,
        "--leaderboard-read-code", kReadCode},
       "write code must be"},
      {"no read code",
       {"--http-port", "1", "--leaderboard-db", config.dbPath, "--leaderboard-write-code", kWriteCode},
       "read code must be"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is off, yet the reason is expected in the output, so the server has to print it by
    // another way than its log.
    std::vector<std::string> args{"--bind", "127.0.0.1", "--port", "0", "--log-level", "off"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string out;
    EXPECT_EQ(RunServer(args, dir / "out.txt", &out), 1);
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_EQ(out.find(secret), std::string::npos);
    EXPECT_EQ(out.find(kWriteCode), std::string::npos);
    EXPECT_EQ(out.find(kReadCode), std::string::npos);
  }
  // None of the refused starts created the database, so the options are checked before the file is
  // opened.
  EXPECT_FALSE(std::filesystem::exists(config.dbPath));
}

}  // namespace
}  // namespace bv::test
