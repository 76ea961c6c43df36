/*
 * Tests the headless side of the engine: the script parser, button edges, a repeatable demo run
 * and the files that keep preferences. RunDemo joins the first pieces, as it loads a scene, parses
 * the shipped demo script, lets HeadlessRunner play it and returns the scene dump as text. The
 * preference test works in a temporary folder of its own, where each step builds on the file the
 * step before left.
 */
#include <fstream>

#include "fixture.h"
#include "platform/core/dump.h"
#include "platform/headless/runner.h"

namespace bv::test {
namespace {

TEST(Script, ParsesEveryCommandAndRejectsBadLines) {
  std::vector<ScriptCommand> cmds;
  std::string err;
  ASSERT_TRUE(
      ParseScript("press Jump\nrelease Jump # done\ntap F1\naxis Horizontal -1\nkeydown Escape\n"
                  "keyup Escape\nkeytap Space\npointer 10 20 down\ntype hello world\nwait 1.5\n"
                  "wait 30f\nwait 2 frames\ndump out.json\nscreenshot s.png\nload Demo\nlog hi\nquit\n",
                  cmds, &err))
      << err;
  // Every line gives one command, and the trailing "# done" gives none, so cmds[i] is script line
  // i + 1.
  ASSERT_EQ(cmds.size(), 17u);
  EXPECT_EQ(cmds[3].value, -1);
  EXPECT_EQ(cmds[8].name, "hello world");
  EXPECT_EQ(cmds[9].op, ScriptCommand::Op::WaitSeconds);
  EXPECT_EQ(cmds[10].op, ScriptCommand::Op::WaitFrames);
  EXPECT_EQ(cmds[11].op, ScriptCommand::Op::WaitFrames);
  for (const char* bad :
       {"jump", "press", "axis Horizontal", "wait soon", "wait -1", "pointer 1", "quit now"}) {
    cmds.clear();
    EXPECT_FALSE(ParseScript(std::string("# ok\n") + bad, cmds, &err)) << bad;
    EXPECT_EQ(err.rfind("line 2:", 0), 0u) << err;
  }
}

TEST_F(EngineTest, PressIsDownForOneFrameAndHeldUntilRelease) {
  Input& in = engine->input();
  in.SetButton("Jump", true);
  EXPECT_TRUE(in.GetButtonDown("Jump"));
  engine->Frame(1.0f / 60);
  EXPECT_FALSE(in.GetButtonDown("Jump"));
  EXPECT_TRUE(in.GetButton("Jump"));
  in.SetButton("Jump", false);
  EXPECT_TRUE(in.GetButtonUp("Jump"));
  // Press and release without a frame between them must leave both edges readable, or a quick tap
  // would be lost.
  in.SetButton("F1", true);
  in.SetButton("F1", false);
  EXPECT_TRUE(in.GetButtonDown("F1") && in.GetButtonUp("F1")) << "a tap inside one frame is seen";
}

static std::string RunDemo(uint32_t seed) {
  EngineConfig cfg;
  cfg.contentDir = BV_CONTENT_DIR;
  cfg.seed = seed;
  cfg.echoLog = false;
  Engine e(cfg);
  // The scope is declared after the engine and so ends before the engine is destroyed.
  EngineScope s(e);
  InstallGame(e);
  EXPECT_TRUE(e.LoadSceneNow("Demo"));
  std::vector<ScriptCommand> cmds;
  std::ifstream in(std::string(BV_CONTENT_DIR) + "/scripts/demo.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_TRUE(ParseScript(ss.str(), cmds, nullptr));
  HeadlessRunner r(e, std::move(cmds));
  r.Run(60, false);
  return DumpScene(e).dump();
}

TEST(Runner, SameSeedGivesTheSameDump) {
  std::string a = RunDemo(5), b = RunDemo(5);
  EXPECT_EQ(a, b);
  auto j = nlohmann::json::parse(a);
  EXPECT_EQ(j["scene"], "Demo");
  // Without this flag the loop would pass silently if the dump held no Walker.
  bool walkerSeen = false;
  for (auto& o : j["objects"])
    if (o["name"] == "Walker") {
      walkerSeen = true;
      EXPECT_EQ(o["behaviours"]["DemoWalker"]["jumps"], 1);
      EXPECT_EQ(o["behaviours"]["DemoWalker"]["shots"], 2);
    }
  EXPECT_TRUE(walkerSeen);
}

TEST(Prefs, PersistTypedValuesAtomically) {
  // The process id keeps test runs at the same time apart; remove_all clears what an earlier run
  // with the same id left.
  auto dir = std::filesystem::temp_directory_path() / ("bv-prefs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    Prefs p(dir / "prefs.json");
    p.SetString("playerName", "Rin");
    p.SetInt("level", 3);
    p.SetFloat("volume", 0.25f);
    p.Save();
  }
  Prefs q(dir / "prefs.json");
  EXPECT_EQ(q.GetString("playerName"), "Rin");
  EXPECT_EQ(q.GetInt("level"), 3);
  EXPECT_FLOAT_EQ(q.GetFloat("volume"), 0.25f);
  EXPECT_FALSE(q.HasKey("missing"));
  EXPECT_EQ(q.GetInt("playerName", 9), 9) << "wrong type reads as the default";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next Prefs reads it. A file that does not parse reads as empty.
  std::ofstream(dir / "prefs.json") << "{not json";
  Prefs broken(dir / "prefs.json");
  EXPECT_FALSE(broken.HasKey("playerName"));
  EXPECT_NE(WriteFileAtomic(dir / "no" / "\0bad", "x"), "x");  // never throws
  // Text that is not UTF-8 is saved with replacement characters, never thrown on.
  {
    Prefs bad(dir / "prefs.json");
    // Neither byte is valid UTF-8, so each becomes one U+FFFD, the bytes ef bf bd. The literal is
    // split because "b" is a hex digit and would be drawn into the escape.
    bad.SetString("playerName", "a\xc0\xaf" "b");
    bad.Save();
  }
  EXPECT_EQ(Prefs(dir / "prefs.json").GetString("playerName"),
            "a\xef\xbf\xbd\xef\xbf\xbd"
            "b");
  // What an interrupted write of a process long gone left behind goes; this process's stays.
  std::ofstream(dir / "prefs.json.tmp999999999") << "half";
  std::ofstream(dir / ("prefs.json.tmp" + std::to_string(::getpid()))) << "mine";
  std::ofstream(dir / "notes.tmpx") << "not ours";
  // The number after ".tmp" is the writer's process id. Only the first file counts as stale: the
  // second carries this process's id, and "notes.tmpx" has no number.
  EXPECT_EQ(RemoveStaleTempFiles(dir), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp999999999"));
  EXPECT_TRUE(std::filesystem::exists(dir / ("prefs.json.tmp" + std::to_string(::getpid()))));
  EXPECT_TRUE(std::filesystem::exists(dir / "notes.tmpx"));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(DefaultDataDir("/tmp/x"), std::filesystem::path("/tmp/x"));
}

}  // namespace
}  // namespace bv::test
