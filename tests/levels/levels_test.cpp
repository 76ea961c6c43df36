// The ten levels as maps: the loader's refusals, every level loading and finishing into the next,
// the reachability of pick-ups and finish from the spawn points, each level's skill pick-ups, the
// editor's round trip, and the tutorial guide's timed script and paging.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "../support/game_fixture.h"
#include "level/guider.h"
#include "level/level_check.h"
#include "level/level_map.h"
#include "level_runner.h"
#include "match/fighter_reach.h"
#include "match/quick_start.h"
#include "platform/net/client.h"
#include "platform/physics/physics.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "player/player_controller.h"
#include "progress/game_control.h"
#include "progress/pickups.h"
#include "small_map_properties.h"

namespace bv::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Parsing is told not to throw: malformed text, or a file that could not be opened and so reads as
// empty, comes back as a discarded value. Callers see it as something that is not an object, which
// the template hook further down relies on.
json ReadJson(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return json::parse(ss.str(), nullptr, false);
}

fs::path MapPath(int k) { return fs::path(BV_CONTENT_DIR) / "maps" / ("Level" + std::to_string(k) + ".tmj"); }

class MapTest : public GameTest {
 protected:
  // No scene is loaded here; each test brings in its own, so the map tests work on the engine's
  // content directly.
  MapTest() : GameTest(5, "levels") {}
  // A small valid level map to break one thing in.
  static json Small() {
    // Builds a point object as the editor would save one: no width or height, and an empty
    // property list unless one is given.
    auto obj = [](int id, const char* name, const char* type, double x, double y,
                  json props = json::array()) {
      return json{{"id", id},    {"name", name},  {"type", type},       {"x", x}, {"y", y}, {"width", 0},
                  {"height", 0}, {"point", true}, {"properties", props}};
    };
    // The order of these properties matters to the refusal cases, which reach into them by
    // position: index 3 has to be cameraMinX and index 7 has to be next.
    json props = test::SmallMapProperties();
    json finish = obj(2, "Finish", "FinishLine", 64, 64,
                      json::array({{{"name", "scenechanger.isian"}, {"type", "int"}, {"value", 2}}}));
    // The crate is object 0 and the finish object 1 of the only layer. The refusal cases index
    // them that way, so a new object belongs after these two.
    return {{"type", "map"},
            {"orientation", "orthogonal"},
            {"tilewidth", 32},
            {"tileheight", 32},
            {"properties", props},
            {"layers", json::array({{{"type", "objectgroup"},
                                     {"name", "Things"},
                                     {"objects", json::array({obj(1, "Box1", "Crate", 32, 32), finish})}}})}};
  }
};

// Each case takes a fresh copy of the small map, breaks one thing in it and looks for the message
// that names the culprit. The expected text is matched as a part of the error, so wording around
// it may change freely.
TEST_F(MapTest, RefusesAMapWithAMessageNamingTheObjectOrKey) {
  struct Case {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* expected;
  } cases[] = {
      {"unknown type", [](json& m) { m["layers"][0]["objects"][0]["type"] = "Crat"; },
       "object 1 'Box1' in layer 'Things': unknown type 'Crat'"},
      {"property not Behaviour.field",
       [](json& m) {
         // The braces make a list holding one object, so this replaces the crate's whole property
         // list, which was empty.
         m["layers"][0]["objects"][0]["properties"] = {
             {{"name", "colour"}, {"type", "string"}, {"value", "red"}}};
       },
       "object 1 'Box1' in layer 'Things': property 'colour' is not Behaviour.field"},
      {"behaviour not on the template",
       [](json& m) {
         m["layers"][0]["objects"][0]["properties"] = {
             {{"name", "guider.isian"}, {"type", "int"}, {"value", 1}}};
       },
       "template 'Crate' has no guider on its root"},
      {"value of the wrong type",
       [](json& m) {
         // Here a single object is assigned over entry 0, so the finish keeps one property and
         // just its value turns from a number into text.
         m["layers"][0]["objects"][1]["properties"][0] = {
             {"name", "scenechanger.isian"}, {"type", "int"}, {"value", "two"}};
       },
       "object 2 'Finish' in layer 'Things': property 'scenechanger.isian' has a value that is not a int"},
      {"finish of another level", [](json& m) { m["layers"][0]["objects"][1]["properties"][0]["value"] = 3; },
       "object 2 'Finish' in layer 'Things': scenechanger.isian is 3, but this map is level 2"},
      {"wrong next level", [](json& m) { m["properties"][7]["value"] = "Level9"; },
       "map property 'next' is 'Level9', expected 'Level3'"},
      {"missing camera bound", [](json& m) { m["properties"].erase(3); },
       "map property 'cameraMinX' is missing"},
      {"group layer property not Behaviour.field",
       [](json& m) {
         // The first property, group, is an ordinary one for a layer to carry; the error has to
         // name the second, level, which has no Behaviour.field form.
         m["layers"][0]["properties"] = {{{"name", "group"}, {"type", "bool"}, {"value", true}},
                                         {{"name", "level"}, {"type", "string"}, {"value", "Level2"}}};
       },
       "layer 'Things': property 'level' is not Behaviour.field"},
  };
  // The unbroken map must be accepted first. Otherwise every case below could be refused for a
  // reason that has nothing to do with what it breaks.
  std::string err;
  ASSERT_TRUE(engine->content().SceneFromMap("Level2", "Small.tmj", Small(), &err)) << err;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    json m = Small();
    c.breakIt(m);
    // Emptied so that a message left by the case before cannot satisfy this one.
    err.clear();
    EXPECT_FALSE(engine->content().SceneFromMap("Level2", "Small.tmj", m, &err));
    EXPECT_NE(err.find(c.expected), std::string::npos) << err;
  }
}

// A property of the right form on a behaviour the template has passes the conversion, since the
// field itself is looked up when the scene is loaded. So SceneFromMap must succeed here and
// LoadSceneNow must fail.
TEST_F(MapTest, AFieldTheBehaviourLacksIsRefusedAtLoadNamingTheObject) {
  json m = Small();
  m["layers"][0]["objects"][1]["properties"].push_back(
      {{"name", "scenechanger.speed"}, {"type", "int"}, {"value", 1}});
  std::string err;
  auto doc = engine->content().SceneFromMap("Level2", "Small.tmj", m, &err);
  ASSERT_TRUE(doc) << err;
  engine->content().AddScene("Small", doc->json);
  EXPECT_FALSE(engine->LoadSceneNow("Small"));
  // Both fragments have to stand in the same log entry: the object's name in one message and the
  // missing field in another would not tell a map maker where to look.
  bool named = false;
  for (auto& l : engine->log().Captured())
    named = named || (l.text.find("object 2 'Finish' in layer 'Things'") != std::string::npos &&
                      l.text.find("no field 'speed'") != std::string::npos);
  EXPECT_TRUE(named);
}

// The fighter's real numbers: its jump apex measured on the level, its run and blink from its template.
TEST_F(MapTest, EveryLevelLoadsAndItsSpotsAndFinishAreReachableFromTheSpawnPoints) {
  // Measured once and used for all levels. The check on the jump stops the test at a bad
  // measurement, before it can show up as a long list of spots out of reach.
  FighterReach fighter;
  std::string err;
  ASSERT_TRUE(MeasureFighterReach(*engine, "Level1", fighter, &err)) << err;
  ASSERT_GT(fighter.jump, 2.0);
  for (int k = 1; k <= kLevelCount; ++k) {
    SCOPED_TRACE("Level" + std::to_string(k));
    LevelCheckResult r = CheckLevelLayout(*engine, "Level" + std::to_string(k), MapPath(k).string(),
                                          ReadJson(MapPath(k)), fighter);
    EXPECT_GE(r.spawns, 7);
    EXPECT_GT(r.drops, 0);
    // Findings are added as non-fatal failures, so one run reports every unreachable spot of every
    // level, along with the numbers it was judged by.
    for (auto& f : r.findings)
      ADD_FAILURE() << f << " (jump " << fighter.jump << ", reach " << fighter.reach << ")";
  }
}

TEST_F(MapTest, CrossingEachLevelsFinishOpensTheNextAndLeavesToTheLevelSelect) {
  for (int k = 1; k <= kLevelCount; ++k) {
    const std::string level = "Level" + std::to_string(k);
    SCOPED_TRACE(level);
    // StartQuickMatch answers with an empty string on success and otherwise with text, which the
    // comparison then prints.
    ASSERT_EQ(StartQuickMatch(*engine, {level, "run", "ann", "", true}), "");
    Seconds(1);
    ASSERT_EQ(engine->sceneName(), level);
    GameControl* gc = GameControl::control();
    ASSERT_TRUE(gc);
    // Set after the match has started, so that crossing this level's finish is what raises it: on
    // level 3 it goes from 3 to 4.
    gc->playerLevel = k;
    GameObject* me = PlayerController::LocalPlayerInstance();
    ASSERT_TRUE(me);
    GameObject* finish = engine->FindWithTag("Finish");
    ASSERT_TRUE(finish);
    // The fighter is put just above the finish rather than walked there. Its speed is cleared
    // first, so that motion left from spawning does not carry it past while the ten frames run.
    me->GetComponent<Rigidbody2D>()->SetVelocity({0, 0});
    me->transform().SetPosition(finish->transform().position() + Vec3{0, 1.2f, 0});
    Frames(10);
    EXPECT_EQ(gc->playerLevel, k + 1) << me->transform().position().x << "," << me->transform().position().y;
    // Leaving takes a while, so the scene is polled frame by frame, for 600 frames at most; a
    // level that never leaves fails the next line instead of hanging.
    for (int i = 0; i < 600 && engine->sceneName() != "Levels"; ++i) Frames(1);
    EXPECT_EQ(engine->sceneName(), "Levels");
    // Cleared at the end of each round so that the next match does not start with offline mode
    // still set.
    NetworkClient::Of(*engine).SetOfflineMode(false);
  }
}

// Each level played to its finish by the fighter's own buttons, from wherever it spawns, routed by
// what the map holds: the finish opens the next level, Level10's returns to the level select. A
// death on the way costs the death screen, then the runner respawns and goes on.
TEST_F(MapTest, EachLevelIsPlayedByTheButtonsAcrossItsFinishWhichOpensTheNext) {
  for (int k = 1; k <= kLevelCount; ++k) {
    const std::string level = "Level" + std::to_string(k);
    SCOPED_TRACE(level);
    QuickStartOptions start{level, "run", "ann", "", true};
    // Without bots nobody else fights or shoots the runner, which leaves the level itself as the
    // thing under test.
    start.bots = 0;
    ASSERT_EQ(StartQuickMatch(*engine, start), "");
    Seconds(1);
    ASSERT_EQ(engine->sceneName(), level);
    GameControl* gc = GameControl::control();
    ASSERT_TRUE(gc);
    // The progress of a player who finished the levels before.
    gc->playerLevel = k;
    // Level K's own pick-ups start at 10K-9, so the skills before them count as owned: none on
    // level 1, 1 to 20 on level 3.
    for (int n = 1; n <= 10 * (k - 1); ++n) gc->Skill(n) = true;
    // A new runner for each level, because it remembers positions, take-offs and platform objects
    // that belong to one loaded scene.
    LevelRunner runner(*engine);
    // Ends as soon as the finish changes playerLevel, or after 18000 frames. Press comes before
    // the frame because that frame reads the input it sets.
    for (int frames = 0; frames < 60 * 300 && gc->playerLevel == k; ++frames) {
      runner.Press();
      Frames(1);
    }
    EXPECT_EQ(gc->playerLevel, k + 1) << runner.Where();
    // The runner presses nothing more after the loop, so the axis it last held is let go by hand
    // before the level select and the next level.
    engine->input().SetAxis("Horizontal", 0);
    for (int i = 0; i < 600 && engine->sceneName() != "Levels"; ++i) Frames(1);
    EXPECT_EQ(engine->sceneName(), "Levels");
    NetworkClient::Of(*engine).SetOfflineMode(false);
  }
}

// Level K holds the pick-ups of skills 10K-9 .. 10K, each lighting its own button of page K, so the
// hundred skills can all be unlocked.
TEST_F(MapTest, EachLevelHoldsItsTenSkillPickupsWiredToTheirButtonsAndPointPickups) {
  // Collects the flag names across all levels. A name used twice is stored once, so the count at
  // the end exposes a duplicate that no single level would show.
  std::set<std::string> flags;
  for (int k = 1; k <= kLevelCount; ++k) {
    const std::string level = "Level" + std::to_string(k);
    SCOPED_TRACE(level);
    ASSERT_EQ(StartQuickMatch(*engine, {level, "pick", "ann", "", true}), "");
    Seconds(1);
    ASSERT_EQ(engine->sceneName(), level);
    GameObject* skills = engine->Find("SkillPickups");
    ASSERT_TRUE(skills);
    auto* filter = skills->GetComponent<apaapaanini>();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->levelBrapa, level);
    auto pickups = filter->Pickups();
    for (int j = 1; j <= 10; ++j) {
      // The skill's number over the whole game: the fourth pick-up of level 3 is 10 * 2 + 4 = 24,
      // so its object is Skill24 and its button F24.
      const int n = 10 * (k - 1) + j;
      SCOPED_TRACE("skill " + std::to_string(n));
      ASSERT_TRUE(pickups[j - 1]);
      EXPECT_EQ(pickups[j - 1]->name, "Skill" + std::to_string(n));
      auto* pickup = pickups[j - 1]->GetComponent<jikadiamengenai>();
      ASSERT_TRUE(pickup);
      EXPECT_EQ(SkillOfFlagName(pickup->buttonapaini), n);
      flags.insert(pickup->buttonapaini);
      ASSERT_TRUE(pickup->buttonya);
      EXPECT_EQ(pickup->buttonya->gameObject().name, "F" + std::to_string(n));
    }
    GameObject* points = engine->Find("PointPickups");
    ASSERT_TRUE(points);
    EXPECT_GE(points->transform().childCount(), 3);
    NetworkClient::Of(*engine).SetOfflineMode(false);
  }
  // Ten levels of ten pick-ups, each with a flag of its own.
  EXPECT_EQ(flags.size(), 100u);
}

// Needs no engine: the editor exports each map, then the original and the export are both read by
// the game's reader. What is compared is the resulting scene and properties, not the text, so a
// different layout of the file does not matter.
TEST(LevelMaps, TheEditorReadsAndWritesEveryMapBackUnchanged) {
  if (std::system("command -v tiled > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "tiled is not installed (scripts/deps)";
  fs::path out = fs::temp_directory_path() / "bv-tiled-roundtrip";
  fs::create_directories(out);
  for (int k = 1; k <= kLevelCount; ++k) {
    SCOPED_TRACE(MapPath(k).string());
    fs::path back = out / ("Level" + std::to_string(k) + ".tmj");
    // The offscreen platform lets the editor run on a machine without a display, and the quotes
    // keep paths with spaces whole.
    std::string cmd = "QT_QPA_PLATFORM=offscreen tiled --export-map json '" + MapPath(k).string() + "' '" +
                      back.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    MapDoc a, b;
    a.file = "a";
    b.file = "b";
    std::vector<std::string> errors;
    MapReaderHooks hooks;
    // The root behaviours of the real templates, read from their files.
    hooks.templateRoot = [](std::string_view name, std::vector<std::string>& t) {
      // An unreadable template file gives a value that is not an object, and the hook then answers
      // false, meaning there is no such template.
      json tmpl = ReadJson(fs::path(BV_CONTENT_DIR) / "templates" / (std::string(name) + ".json"));
      if (!tmpl.is_object()) return false;
      for (auto& c : tmpl.value("components", json::array())) t.push_back(c.value("type", ""));
      return true;
    };
    ASSERT_TRUE(ReadTiledMap(ReadJson(MapPath(k)), a, hooks, errors));
    ASSERT_TRUE(ReadTiledMap(ReadJson(back), b, hooks, errors));
    EXPECT_EQ(a.scene, b.scene);
    EXPECT_EQ(a.properties, b.properties);
  }
  // Reached only when no ASSERT above has failed; after such a failure the exported maps stay in
  // the temporary directory.
  fs::remove_all(out);
}

class GuideTest : public GameTest {
 protected:
  GuideTest() : GameTest(5, "guide") {}
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(engine->Instantiate("GameControl"));
    Frames(1);
    gc = GameControl::control();
    ASSERT_TRUE(gc);
    // The player starts at x 20, out of the guide's reach, and has no gravity because the scene
    // gives it no floor to stand on.
    engine->content().AddScene("GuideT", {{"objects",
                                           {{{"template", "Guide"}},
                                            {{"name", "Me"},
                                             {"tag", "LocalPlayer"},
                                             {"position", {20, 1}},
                                             {"components",
                                              {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                                               {{"type", "BoxCollider2D"}, {"size", {0.5, 1.4}}}}}}}}});
  }
  // A failed ASSERT in here returns from Load alone, not from the test, so each test checks the
  // pointers it needs afterwards. A missing guide is no failure here, as one test expects just
  // that.
  void Load() {
    ASSERT_TRUE(engine->LoadSceneNow("GuideT"));
    Frames(2);
    g = engine->FindObjectOfType<guider>();
    me = engine->Find("Me");
  }
  // Moves the player in one jump, then runs three frames for the physics and the guide to notice
  // that it came or went.
  void Walk(double x) {
    me->transform().SetPosition({static_cast<float>(x), 1, 0});
    Frames(3);
  }
  std::string Text() const { return g->txt->text; }
  GameControl* gc = nullptr;
  guider* g = nullptr;
  GameObject* me = nullptr;
};

TEST_F(GuideTest, StandingStillHearsAllSevenLinesThenLeavingPlaysTheFarewell) {
  Load();
  ASSERT_TRUE(g && me);
  Walk(0);
  EXPECT_TRUE(g->chatbox->activeSelf());
  EXPECT_EQ(Text(), "Hi ?! , I will Guide You ! Dont Move !");
  // The samples fall just after each change: lines come six seconds apart, the first at 6 s, so
  // 6.1, 18.1 and 42.1 s show indices 0, 2 and 6. At 5.1 s the grey typing notice still stands
  // before the first line.
  Seconds(5.1f);
  EXPECT_EQ(Text(), "Typing ...");
  EXPECT_FLOAT_EQ(g->txt->color.r, 0.5f);
  Seconds(1);
  EXPECT_EQ(Text(), kGuideLines[0]);
  EXPECT_FLOAT_EQ(g->txt->color.r, 0.0f);
  Seconds(12);  // 18.1 s: the third line, with the pointer to the skill buttons
  EXPECT_EQ(Text(), kGuideLines[2]);
  EXPECT_TRUE(g->gcol->activeSelf());
  Seconds(24);  // 42.1 s
  EXPECT_EQ(Text(), kGuideLines[6]);
  EXPECT_TRUE(gc->guider);
  EXPECT_FALSE(g->gcol->activeSelf());
  EXPECT_FALSE(g->garrow->activeSelf());
  Walk(20);
  EXPECT_EQ(Text(), "Bye !");
  // The two waits bracket the farewell's three seconds: the guide is still there just before they
  // end and gone just after.
  Seconds(2.9f);
  EXPECT_TRUE(g->gameObject().activeSelf());
  Seconds(0.2f);
  EXPECT_FALSE(g->gameObject().activeSelf());
}

TEST_F(GuideTest, LeavingEarlyComplainsAndThePagesLeadToTheFarewell) {
  Load();
  ASSERT_TRUE(g && me);
  Walk(0);
  Seconds(20);
  Walk(20);
  EXPECT_EQ(Text(), "Hey, i've not finished talking!");
  EXPECT_TRUE(g->btnl->activeSelf() && g->btnr->activeSelf());
  EXPECT_FALSE(g->leftbtn->interactable) << "no paging below the first line";
  EXPECT_FALSE(g->col->enabled());
  // Twenty seconds heard and thirty more reach past the 42 s at which the last line would have
  // come, so an unchanged text proves the script is no longer running.
  Seconds(30);
  EXPECT_EQ(Text(), "Hey, i've not finished talking!") << "the script stopped";
  EXPECT_FALSE(gc->guider);
  g->Btnr();
  EXPECT_EQ(Text(), kGuideLines[0]);
  EXPECT_FALSE(g->leftbtn->interactable);
  g->Btnr();
  EXPECT_TRUE(g->leftbtn->interactable);
  // With the two presses before, this makes eight, which leads from the complaint through all
  // seven lines to the farewell.
  for (int i = 0; i < 6; ++i) g->Btnr();
  EXPECT_EQ(Text(), "Bye !");  // line 8 says "Bye !!" and starts the farewell at once
  EXPECT_TRUE(gc->guider);
  Seconds(3.1f);
  EXPECT_FALSE(g->gameObject().activeSelf());
}

TEST_F(GuideTest, WithTheFlagSetTheGuideIsAbsent) {
  // Has to come before Load, as the guide looks at the flag when its scene starts.
  gc->guider = true;
  Load();
  // Shows that the scene did load, so that the guide's absence below is due to the flag.
  ASSERT_TRUE(me);
  EXPECT_FALSE(engine->FindObjectOfType<guider>()) << "deactivated before its first frame";
}

}  // namespace
}  // namespace bv::test
