/*
 * Tests animation controllers from parsing to playback. The first two cases call ParseController
 * and AnimCurve directly, without an engine; the last two use the AnimTest fixture to run Animator
 * components through real frames. Base supplies the small valid controller that the parser cases
 * damage and that the template case plays.
 */
#include <string>

#include "anim_fixture.h"

namespace bv::test {
namespace {

// A valid one-layer controller that each case breaks in one place.
Json Base() {
  // The event at 0.5 is the latest time in clip C, and the only way out of A is the bool Go; cases
  // below depend on both.
  return Json::parse(R"({
    "parameters": [{"name": "Go", "type": "bool"}, {"name": "Hit", "type": "trigger"}],
    "layers": [{"default": "A", "states": [{"name": "A", "clip": "C"}, {"name": "B"}],
                "transitions": [{"from": "A", "to": "B", "when": [{"param": "Go"}]}]}],
    "clips": {"C": {"poses": [{"t": 0, "torso": 1}], "events": [{"t": 0.5, "call": "X"}]}}})");
}

TEST(AnimData, BadControllersAreRefusedWithTheirPlace) {
  struct Case {
    const char* what;
    const char* pointer;  // JSON pointer to replace
    const char* value;
    const char* message;
  };
  // Some edits cause more than one error: renaming B to A also leaves the transition's target
  // unknown. The parameter "go" fails because names match by case. A length of 0.25 is too short
  // because of the event at 0.5, as the only pose is at 0.
  const Case cases[] = {
      {"unknown target state", "/layers/0/transitions/0/to", R"("Nowhere")", "unknown state \"Nowhere\""},
      {"unknown source state", "/layers/0/transitions/0/from", R"("Z")", "unknown state \"Z\""},
      {"unknown parameter", "/layers/0/transitions/0/when/0/param", R"("go")", "unknown parameter \"go\""},
      {"trigger compared", "/layers/0/transitions/0/when/0", R"({"param": "Hit", "is": true})",
       "trigger takes no"},
      {"never fires", "/layers/0/transitions/0/when", "[]", "needs a condition or an exit time"},
      {"unknown clip", "/layers/0/states/0/clip", R"("D")", "unknown clip \"D\""},
      {"unknown default", "/layers/0/default", R"("Q")", "unknown default state"},
      {"duplicate state", "/layers/0/states/1/name", R"("A")", "appears twice"},
      {"no states", "/layers/0/states", "[]", "at least one state"},
      {"no layers", "/layers", "[]", "at least one layer"},
      {"bad parameter type", "/parameters/0/type", R"("float")", "expected bool or trigger"},
      {"unknown joint", "/clips/C/poses/0", R"({"t": 0, "elbow": 3})", "unknown joint \"elbow\""},
      {"joint not a number", "/clips/C/poses/0", R"({"t": 0, "torso": "up"})", "clips.C.poses[0].torso"},
      {"active keyed by numbers", "/clips/C/tracks", R"([{"property": "active", "keys": [[0, 1]]}])",
       "\"active\" takes bool keys"},
      {"mixed keys", "/clips/C/tracks", R"([{"property": "Foo.bar", "keys": [[0, 1], [1, true]]}])",
       "mixes bools and numbers"},
      {"bad property", "/clips/C/tracks", R"([{"property": "Foo.bar.w", "keys": [[0, 1]]}])",
       "unknown property"},
      {"negative key time", "/clips/C/tracks", R"([{"property": "rotation", "keys": [[-1, 1]]}])",
       "negative time"},
      {"event without call", "/clips/C/events/0", R"({"t": 0.2})", "missing \"call\""},
      {"length before last key", "/clips/C/length", "0.25", "shorter than its last key"},
      {"unknown top-level key", "/state", "1", "unknown key \"state\""},
  };
  for (auto& c : cases) {
    Json doc = Base();
    // Assigning through the pointer also adds what Base lacks, such as the clip's tracks and
    // length or the top-level "state".
    doc[Json::json_pointer(c.pointer)] = Json::parse(c.value);
    std::vector<std::string> errors;
    EXPECT_EQ(ParseController(doc, "T", &errors), nullptr) << c.what;
    // One matching message is enough, so further errors from the same edit do not fail the case.
    bool found = false;
    for (auto& e : errors) found = found || e.find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << c.what << ": " << (errors.empty() ? "no error" : errors[0]);
  }
  // The undamaged controller must parse without errors; otherwise the refusals above could come
  // from Base itself and not from the edit.
  std::vector<std::string> none;
  EXPECT_NE(ParseController(Base(), "T", &none), nullptr);
  EXPECT_TRUE(none.empty());
}

TEST(AnimData, CurvesInterpolateStepAndWrap) {
  AnimCurve c;
  // Over a length of 1, the keys leave a gap of 0.5 across the loop's seam, from 0.75 round to
  // 0.25.
  c.keys = {{0.25f, 0}, {0.75f, 10}};
  struct Case {
    float t;
    bool loop;
    float expected;
  };
  // Looped, 0.125 counts as 1.125, which is three quarters of the way from 10 at 0.75 to 0 at
  // 1.25, hence 2.5. Times 0 and 1 both fall halfway, hence 5, and 1.5 wraps to 0.5.
  const Case cases[] = {
      {0, false, 0},   {0.5f, false, 5},     {1, false, 10},  // held before and after the keys
      {0.5f, true, 5}, {1, true, 5},         {0, true, 5},    // a loop blends the last key into the first
      {1.5f, true, 5}, {0.125f, true, 2.5f},
  };
  for (auto& k : cases)
    EXPECT_NEAR(c.Evaluate(k.t, 1, k.loop, false), k.expected, 1e-4) << k.t << " " << k.loop;
  // A stepped curve holds the last key reached: still 0 at 0.7, just before the second key, and 10
  // at 0.9 with no blend across the seam even though it loops.
  c.step = true;
  EXPECT_EQ(c.Evaluate(0.7f, 1, true, false), 0);
  EXPECT_EQ(c.Evaluate(0.9f, 1, true, false), 10);
}

TEST_F(AnimTest, ControllerNamesAreChecked) {
  // "Fighter.json" is refused although plain "Fighter" loads in the next test: a name carries no
  // path and no extension.
  for (const char* bad : {"../templates/DemoBall", "a/b", "", "Fighter.json", "NoSuchController"}) {
    Animator& a = engine->CreateObject("X").AddComponent<Animator>();
    a.SetController(bad);
    EXPECT_EQ(a.controllerData(), nullptr) << bad;
    // An animator left without a controller must still accept a trigger and get through a frame.
    a.SetTrigger("Jump");
    Frames(1);
  }
  // A malformed name and a well-formed one that matches no controller give different errors.
  EXPECT_TRUE(engine->log().Contains("not a controller name", LogLevel::Error));
  EXPECT_TRUE(engine->log().Contains("no controller 'NoSuchController'", LogLevel::Error));
}

TEST_F(AnimTest, AnimatorReadsItsControllerFromTemplateData) {
  Json def = Base();
  // Thing carries its controller inline under "definition", while Named refers to one by name
  // under "controller".
  engine->content().AddTemplate(
      "Thing",
      {{"name", "Thing"},
       {"components", {{{"type", "StickFigurePose"}}, {{"type", "Animator"}, {"definition", def}}}}});
  engine->content().AddTemplate(
      "Named", {{"name", "Named"}, {"components", {{{"type", "Animator"}, {"controller", "Fighter"}}}}});
  GameObject* thing = engine->Instantiate("Thing");
  GameObject* named = engine->Instantiate("Named");
  ASSERT_TRUE(thing && named);
  Animator* a = thing->GetComponent<Animator>();
  // The default state is already current after Instantiate, before any frame has run.
  EXPECT_EQ(a->CurrentStateName(), "A");
  a->SetBool("Go", true);
  // One frame is enough for the condition on Go to move A to B.
  Frames(1);
  EXPECT_EQ(a->CurrentStateName(), "B");
  EXPECT_EQ(named->GetComponent<Animator>()->CurrentStateName(), "Idle");
}

}  // namespace
}  // namespace bv::test
