// The save-file tool: editing rules in process, and the command line with its exit statuses.
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "progress/save_edit.h"
#include "progress/save_file.h"
#include "progress_fixture.h"

namespace bv::test {
namespace {

// Numbers must be plain decimal and fit in 32 bits, with no plus sign, space or hex; bools must be
// spelled true or false in lower case. Hence 2147483647 is accepted and 2147483648 refused.
TEST(SaveEdit, AssignmentsChangeOneFieldOrNothing) {
  const struct {
    const char* text;
    bool ok;
    const char* field;  // checked on success
    int value;
  } cases[] = {
      {"b37=true", true, "b37", 1},
      {"guider=false", true, "guider", 0},
      {"playerLevel=-2147483648", true, "playerLevel", INT32_MIN},
      {"currentScore=2147483647", true, "currentScore", INT32_MAX},
      {"currentScore=2147483648", false, nullptr, 0},
      {"currentScore=+5", false, nullptr, 0},
      {"currentScore=5 ", false, nullptr, 0},
      {"currentScore=0x10", false, nullptr, 0},
      {"currentScore=", false, nullptr, 0},
      {"b37=1", false, nullptr, 0},
      {"b37=True", false, nullptr, 0},
      {"B37=true", false, nullptr, 0},
      {"b101=true", false, nullptr, 0},
      {"b37", false, nullptr, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    PlayerData d;
    // Starts as true so that "guider=false" is a visible change.
    d.guider = true;
    PlayerData before = d;
    std::string err;
    EXPECT_EQ(ApplyAssignment(d, c.text, &err), c.ok) << err;
    if (!c.ok) {
      EXPECT_EQ(d, before);
      EXPECT_FALSE(err.empty());
      // Refused cases have no field name to look up, so the JSON check has to be skipped.
      continue;
    }
    auto j = PlayerDataToJson(d);
    // Bools are turned into 0 or 1 so that one int column in the table serves both kinds of field.
    EXPECT_EQ(j[c.field].is_boolean() ? int(j[c.field].get<bool>()) : j[c.field].get<int>(), c.value);
  }
}

// The order matters as well as the count, so the first and last keys are checked; a sorted object
// would begin with a different one.
TEST(SaveEdit, JsonHasAll112FieldsInFileOrder) {
  PlayerData d;
  d.b100 = true;
  d.currentScore = 5;
  auto j = PlayerDataToJson(d);
  ASSERT_EQ(j.size(), 112u);
  EXPECT_EQ(j.begin().key(), "telahdiberinama");
  EXPECT_EQ((--j.end()).key(), "b100");
  EXPECT_EQ(j["b100"], true);
  EXPECT_EQ(j["currentScore"], 5);
}

// Runs the built program as a separate process, in a fresh folder for each test. The program's
// output is captured in that same folder.
class SaveToolTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = FreshTempDir("savetool"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Runs the tool; returns its exit status, with stdout and stderr in out and err.
  int Run(const std::string& args) {
    // The line goes through the shell, which splits args at spaces and does the redirection. Each
    // run overwrites the out and err files of the one before.
    std::string cmd = std::string(BV_BINARY_DIR) + "/src/app/brawlvane-save " + args + " >" +
                      (dir / "out").string() + " 2>" + (dir / "err").string();
    int rc = std::system(cmd.c_str());
    out = ReadAll(dir / "out");
    err = ReadAll(dir / "err");
    // std::system returns a wait status and not the exit code: on Linux, exit 1 arrives as 256. A
    // command that did not exit normally gives -1, which also counts as a failure.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string File() const { return (dir / "playerInfo20.dat").string(); }

  std::filesystem::path dir;
  std::string out, err;
};

TEST_F(SaveToolTest, NewSetAndShow) {
  ASSERT_EQ(Run("new " + File()), 0) << err;
  auto first = DecodePlayerData(ReadAll(File()), nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->playerLevel, 1) << "the first-run values of the GameControl template";

  ASSERT_EQ(Run("set " + File() + " b37=true currentScore=-12"), 0) << err;
  std::string saved = ReadAll(File());
  PlayerData want = *first;
  want.b37 = true;
  want.currentScore = -12;
  // Compares whole files, so a difference in layout would be caught even if the values decoded the
  // same.
  EXPECT_EQ(saved, EncodePlayerData(want)) << "rewritten exactly as the game saves";

  ASSERT_EQ(Run("show " + File()), 0) << err;
  auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j.size(), 112u);
  EXPECT_EQ(j["b37"], true);
  EXPECT_EQ(j["currentScore"], -12);
}

TEST_F(SaveToolTest, FailuresExitNonZeroWithOneLineAndChangeNothing) {
  ASSERT_EQ(Run("new " + File()), 0) << err;
  const std::string before = ReadAll(File());
  WriteAll(dir / "bad.dat", before.substr(0, 300));
  // The first case pairs a valid assignment with an unknown field, so the valid half must not be
  // written either. "new" is refused because the file already exists.
  const std::string cases[] = {
      "set " + File() + " b37=true nope=1",
      "set " + File() + " b37=maybe",
      "set " + File() + " playerLevel=1.5",
      "new " + File(),
      "show " + (dir / "missing.dat").string(),
      "show " + (dir / "bad.dat").string(),
      "set " + (dir / "bad.dat").string() + " b1=true",
      "frobnicate",
  };
  for (auto& args : cases) {
    SCOPED_TRACE(args);
    EXPECT_NE(Run(args), 0);
    // One newline means one line of error text, which must start with the tool's name.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("brawlvane-save: ", 0), 0u) << err;
    EXPECT_EQ(ReadAll(File()), before);
  }
  // The damaged file must also be left as it was, neither repaired nor set aside.
  EXPECT_EQ(ReadAll(dir / "bad.dat"), before.substr(0, 300));
}

}  // namespace
}  // namespace bv::test
