/*
 * Drives an Animator through small JSON controllers in fixed frames of 0.125 s and checks the
 * state, pose, keyed fields and event calls that result. The tests start from Controller(), some
 * after editing their copy, and Make also points log at the new object's EventLog. Setters only
 * record a parameter; a frame must run before a transition acts on it, so setters and Frames
 * alternate. After its first frame the default state already stands at 0.125 s, while a state
 * entered by a transition stands at 0 on its entering frame. The frame counts rest on that
 * difference.
 */
#include <functional>

#include "anim_fixture.h"
#include "platform/render/body.h"

namespace bv::test {
namespace {

// A condition without "is" asks for true, so {"param": "IsRunning"} needs the bool set and "is":
// false needs it cleared. Exit times are fractions of the state's length: Air has no clip and
// counts as one second, so 0.5 is four frames, and Attack's 1 on the half-second Swing is four
// frames too. Attack to Idle has no condition and so happens by itself. One test picks Attack by
// its index 3, so the order of the states matters.
Json Controller() {
  return Json::parse(R"({
    "parameters": [
      {"name": "IsRunning", "type": "bool"}, {"name": "Grounded", "type": "bool", "default": true},
      {"name": "Live", "type": "bool", "default": true},
      {"name": "Jump", "type": "trigger"}, {"name": "Attack", "type": "trigger"}],
    "layers": [{"name": "Base", "default": "Idle",
      "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Run", "clip": "Run"}, {"name": "Air"},
                 {"name": "Attack", "clip": "Swing"}, {"name": "Dead", "clip": "Dead"}],
      "anyState": [{"to": "Dead", "when": [{"param": "Live", "is": false}]},
                   {"to": "Air", "when": [{"param": "Jump"}], "duration": 0.25}],
      "transitions": [
        {"from": "Idle", "to": "Run", "when": [{"param": "IsRunning"}], "duration": 0.25},
        {"from": "Run", "to": "Idle", "when": [{"param": "IsRunning", "is": false}]},
        {"from": "Air", "to": "Idle", "when": [{"param": "Grounded"}], "exitTime": 0.5},
        {"from": "Idle", "to": "Attack", "when": [{"param": "Attack"}]},
        {"from": "Attack", "to": "Idle", "exitTime": 1}]}],
    "clips": {
      "Idle": {"length": 1, "loop": true, "ease": "linear",
               "poses": [{"t": 0, "torso": 0}, {"t": 0.5, "torso": 10}],
               "events": [{"t": 0.25, "call": "Step"}]},
      "Run": {"length": 0.5, "loop": true, "poses": [{"t": 0, "torso": 20, "upperLegR": 40}]},
      "Swing": {"length": 0.5, "events": [{"t": 0, "call": "Step"}, {"t": 0.25, "call": "Hit"}],
                "tracks": [{"path": "Blade", "property": "active", "keys": [[0, true], [0.375, false]]},
                           {"property": "EventLog.glow", "keys": [[0, 0], [0.5, 1]]},
                           {"property": "EventLog.count", "keys": [[0, 0], [0.5, 4]]},
                           {"property": "EventLog.flag", "keys": [[0, false], [0.25, true]]},
                           {"property": "EventLog.tint.a", "keys": [[0, 1], [0.5, 0]]},
                           {"path": "Blade", "property": "rotation", "keys": [[0, 0], [0.5, 90]]}]},
      "Dead": {"poses": [{"t": 0, "torso": 90}]}}
  })");
}

// Destroys its own object from inside an animation event. Describe publishes Die under the name
// that the clip's event calls.
class Killer : public Behaviour {
  BV_BEHAVIOUR(Killer)
 public:
  void Die() { engine().Destroy(&gameObject()); }
  static void Describe(Fields<Killer>& f) { f.Method("Die", &Killer::Die); }
};

// One row of a scripted run: act changes parameters, then that many frames pass, then the current
// state must be the one named. The text in what only labels a failure.
struct Step {
  const char* what;
  std::function<void(Animator&)> act;
  int frames;
  const char* state;
};

TEST_F(AnimTest, StatesFollowParameters) {
  // The rows form one continuous run: each starts in the state the row before left, so their order
  // matters. Jump enters Air at time 0, two frames bring it to 0.25, and two more reach the exit
  // time 0.5. The attack row likewise needs 4 × 0.125 = 0.5 s to reach the end of Swing.
  std::vector<Step> steps = {
      {"starts in the default state", [](Animator&) {}, 1, "Idle"},
      {"bool true runs", [](Animator& a) { a.SetBool("IsRunning", true); }, 1, "Run"},
      {"bool false stops", [](Animator& a) { a.SetBool("IsRunning", false); }, 1, "Idle"},
      {"trigger jumps from any state", [](Animator& a) { a.SetTrigger("Jump"); }, 1, "Air"},
      {"exit time holds the landing", [](Animator&) {}, 2, "Air"},
      {"lands once the exit time is reached", [](Animator&) {}, 2, "Idle"},
      {"attack trigger", [](Animator& a) { a.SetTrigger("Attack"); }, 1, "Attack"},
      {"automatic return at the clip's end", [](Animator&) {}, 4, "Idle"},
      {"a parameter change is seen at the next update, not at once",
       [](Animator& a) {
         a.SetBool("IsRunning", true);
         EXPECT_EQ(a.CurrentStateName(), "Idle");
       },
       1, "Run"},
      {"dead from any state", [](Animator& a) { a.SetBool("Live", false); }, 1, "Dead"},
      {"any-state bool does not re-enter its own state", [](Animator&) {}, 3, "Dead"},
  };
  Animator& a = Make(Controller());
  for (auto& s : steps) {
    s.act(a);
    Frames(s.frames);
    EXPECT_EQ(a.CurrentStateName(), s.state) << s.what;
  }
  // The entering frame leaves the time at 0 and three more frames follow, giving 0.375. That is
  // exact in binary, so an exact comparison works.
  EXPECT_EQ(a.NormalizedTime(), 3 * kDt);  // Dead: an empty-pose clip one second long
}

// A held bool (a charge pose) must not cut a triggered move short before its events ran; a trigger
// still may.
TEST_F(AnimTest, AMoveThatPlaysOutIsLeftEarlyOnlyByATrigger) {
  Json c = Controller();
  c["parameters"].push_back({{"name", "Hold"}, {"type", "bool"}});
  auto& layer = c["layers"][0];
  layer["states"].push_back({{"name", "Holding"}});
  layer["states"][3]["playsOut"] = true;  // Attack
  // The innermost pair of braces makes a condition object and the next level puts it in an array,
  // because "when" is a list of conditions. Holding is listed ahead of Attack, so of the two its
  // condition is met first in list order.
  layer["anyState"].push_back({{"to", "Holding"}, {"when", {{{"param", "Hold"}}}}});
  layer["anyState"].push_back({{"to", "Attack"}, {"when", {{{"param", "Attack"}}}}});
  Animator& a = Make(c);
  Frames(1);
  a.SetBool("Hold", true);
  Frames(1);
  ASSERT_EQ(a.CurrentStateName(), "Holding");
  // Hold stays true from here to the end. Attack is still reached from Holding, because an
  // any-state entry that leads to the current state does not fire again.
  a.SetTrigger("Attack");
  // The first frame enters Attack at time 0. The second gives the held bool its chance to
  // interrupt, which playsOut has to refuse.
  Frames(2);
  EXPECT_EQ(a.CurrentStateName(), "Attack") << "the held bool waits for the move";
  Frames(40);  // the half-second swing is over
  EXPECT_EQ(a.CurrentStateName(), "Holding");
  EXPECT_EQ(log->Count("Hit"), 1) << "the swing reached its hit";
  a.SetTrigger("Attack");
  // Puts the new swing at 0.125 s, well before its end at 0.5, so leaving it now can only be an
  // interruption.
  Frames(2);
  a.SetTrigger("Jump");
  Frames(1);
  EXPECT_EQ(a.CurrentStateName(), "Air") << "a trigger still takes the move away";
}

// GetBool reads triggers as well as bools, which lets the test see whether a trigger is still
// pending.
TEST_F(AnimTest, TriggersAreConsumedOnlyByTheTransitionThatFires) {
  Animator& a = Make(Controller());
  Frames(1);
  a.SetTrigger("Jump");
  Frames(1);
  EXPECT_EQ(a.CurrentStateName(), "Air");
  EXPECT_FALSE(a.GetBool("Jump"));  // consumed
  // Takes Air from 0 to its exit time: 4 × 0.125 = 0.5.
  Frames(4);
  EXPECT_EQ(a.CurrentStateName(), "Idle");  // no second jump

  // Air has no attack transition: the trigger waits until a state can use it.
  a.SetTrigger("Jump");
  Frames(1);
  a.SetTrigger("Attack");
  // Air stands at 0.25 after these frames, still short of its exit time, so Attack has to stay
  // pending.
  Frames(2);
  EXPECT_EQ(a.CurrentStateName(), "Air");
  EXPECT_TRUE(a.GetBool("Attack"));
  // The three frames are 0.375, then 0.5 where Air gives way to Idle, then the one in which Idle's
  // own transition uses Attack.
  Frames(3);  // lands, then the waiting trigger fires the attack
  EXPECT_EQ(a.CurrentStateName(), "Attack");
  EXPECT_FALSE(a.GetBool("Attack"));

  // Jump has an any-state transition that is open from Attack, so a trigger that survived the
  // reset would show as Air after the next frame.
  a.SetTrigger("Jump");
  a.ResetTrigger("Jump");
  a.SetBool("Attack", true);
  a.SetBool("Attack", false);  // SetBool on a trigger clears it
  Frames(1);
  EXPECT_EQ(a.CurrentStateName(), "Attack");
}

TEST_F(AnimTest, UnknownParametersAndStatesAreIgnored) {
  Animator& a = Make(Controller());
  Frames(1);
  a.SetTrigger("Nope");
  a.SetBool("nope", true);
  a.ResetTrigger("jump");  // names are case-sensitive
  a.Play("Nowhere");
  Frames(2);
  EXPECT_EQ(a.CurrentStateName(), "Idle");
  // An unknown name reads as false, just like a known parameter that is off. HasParameter is what
  // tells the two apart.
  EXPECT_FALSE(a.GetBool("Nope"));
  EXPECT_FALSE(a.HasParameter("nope"));
  EXPECT_TRUE(a.HasParameter("Grounded"));
  EXPECT_TRUE(engine->log().Contains("no state 'Nowhere'", LogLevel::Warning));

  // Without a controller everything is a no-op.
  Animator& bare = engine->CreateObject("Bare").AddComponent<Animator>();
  bare.SetTrigger("Jump");
  bare.SetBool("Grounded", true);
  Frames(1);
  EXPECT_EQ(bare.CurrentStateName(), "");
  EXPECT_FALSE(bare.IsInState("Idle"));
}

TEST_F(AnimTest, EventsFireAtTheirTimeEveryLoop) {
  Animator& a = Make(Controller());
  Frames(1);
  EXPECT_EQ(log->Count("Step"), 0);
  Frames(1);  // clip time 0.25
  ASSERT_EQ(log->Count("Step"), 1);
  EXPECT_DOUBLE_EQ(log->calls[0].second, 2 * kDt);
  Frames(7);  // 1.125: not yet the second loop's 0.25
  EXPECT_EQ(log->Count("Step"), 1);
  Frames(1);
  EXPECT_EQ(log->Count("Step"), 2);

  // A long frame passes one event time once per loop it covers.
  log->calls.clear();
  // Clip time goes from 1.25 to 3.25, passing 2.25 and landing on 3.25. The event at the starting
  // time has already fired and is not repeated, while one exactly at the end counts.
  engine->Frame(2.0f);
  EXPECT_EQ(log->Count("Step"), 2);

  // Entering a state fires its time-0 events at once; a one-shot clip fires each event once.
  log->calls.clear();
  // Idle stands at 3.25 here and its next Step is due at 4.25, so the Step counted below can only
  // come from time 0 of Swing.
  a.SetTrigger("Attack");
  Frames(1);
  EXPECT_EQ(log->Count("Step"), 1);
  EXPECT_EQ(log->Count("Hit"), 0);
  Frames(2);
  EXPECT_EQ(log->Count("Hit"), 1);
  Frames(1);
  EXPECT_EQ(log->Count("Hit"), 1);
  EXPECT_EQ(log->Count("Step"), 1);
}

TEST_F(AnimTest, EventWithoutReceiverWarnsOnce) {
  Json c = Controller();
  c["clips"]["Idle"]["events"] = Json::parse(R"([{"t": 0, "call": "NoSuchOperation"}])");
  Make(c);
  // Twenty frames are 2.5 s of a one-second loop, so the event at time 0 comes due more than once
  // and a warning per call would be counted several times.
  Frames(20);
  int warnings = 0;
  for (auto& l : engine->log().Captured()) warnings += l.text.find("NoSuchOperation") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(AnimTest, PoseIsKeyedAndCrossFaded) {
  Animator& a = Make(Controller());
  float legs = PoseOf(a).upperLegR;
  Frames(2);  // linear key 0 -> 10 over 0.5 s, at 0.25
  EXPECT_FLOAT_EQ(PoseOf(a).torso, 5);
  Frames(6);  // 1.0: the loop blends back to the first key
  EXPECT_NEAR(PoseOf(a).torso, 0, 1e-4);
  EXPECT_FLOAT_EQ(PoseOf(a).upperLegR, legs);  // not keyed by Idle

  a.SetBool("IsRunning", true);
  Frames(1);  // enters Run with a 0.25 s fade from torso 0
  EXPECT_NEAR(PoseOf(a).torso, 0, 1e-4);
  Frames(1);  // halfway through the (smoothstep) fade
  // Smoothstep is 0.5 at its midpoint, so the torso is halfway from 0 to 20. Idle left running
  // would have reached 5 by now and given 12.5, so the value also shows that the fade starts from
  // a held pose.
  EXPECT_NEAR(PoseOf(a).torso, 10, 1e-3);
  EXPECT_NEAR(PoseOf(a).upperLegR, legs + (40 - legs) * 0.5f, 1e-3);
  Frames(1);
  EXPECT_FLOAT_EQ(PoseOf(a).torso, 20);
}

TEST_F(AnimTest, TracksKeyActivationTransformAndFields) {
  Animator& a = Make(Controller());
  GameObject& blade = engine->CreateObject("Blade", &a.transform());
  // Starting inactive gives the key at time 0 something to change, and it means the path has to
  // find a child that is switched off.
  blade.SetActive(false);
  Frames(1);
  a.SetTrigger("Attack");
  Frames(1);  // time 0 of Swing
  EXPECT_TRUE(blade.activeSelf());
  Frames(2);  // 0.25
  EXPECT_TRUE(blade.activeSelf());
  // Number tracks run linearly between their keys: halfway through 0.5 s, glow is 0.5, count is 2
  // of 4, alpha is 0.5 and rotation is 45 of 90. A bool holds the value of the last key reached,
  // so flag turns true exactly at 0.25.
  EXPECT_FLOAT_EQ(log->glow, 0.5f);
  EXPECT_EQ(log->count, 2);
  EXPECT_TRUE(log->flag);
  EXPECT_FLOAT_EQ(log->tint.a, 0.5f);
  EXPECT_FLOAT_EQ(blade.transform().localRotation(), 45);
  Frames(1);  // 0.375
  EXPECT_FALSE(blade.activeSelf());
  // Three quarters of the way through the keys: 4 × 0.375 / 0.5 = 3.
  EXPECT_EQ(log->count, 3);
}

TEST_F(AnimTest, BrokenTracksWarnAndTheRestPlays) {
  Json c = Controller();
  // The first four entries name a missing child, a missing field, a missing component and a number
  // for a bool field. The usable track comes last, so glow can only reach 0.75 if none of the
  // others stops the clip.
  c["clips"]["Swing"]["tracks"] = Json::parse(R"([
    {"path": "Missing", "property": "active", "keys": [[0, true]]},
    {"property": "EventLog.nosuch", "keys": [[0, 1]]},
    {"property": "Ghost.glow", "keys": [[0, 1]]},
    {"property": "EventLog.flag", "keys": [[0, 3]]},
    {"property": "EventLog.glow", "keys": [[0, 0.75]]}])");
  Animator& a = Make(c);
  Frames(1);
  a.SetTrigger("Attack");
  Frames(3);
  EXPECT_FLOAT_EQ(log->glow, 0.75f);
  // The key 3 is refused, not converted to true, so the field keeps its initial value.
  EXPECT_FALSE(log->flag);
  EXPECT_TRUE(engine->log().Contains("Missing", LogLevel::Warning));
  EXPECT_TRUE(engine->log().Contains("EventLog.nosuch", LogLevel::Warning));
  EXPECT_TRUE(engine->log().Contains("Ghost.glow", LogLevel::Warning));
  EXPECT_TRUE(engine->log().Contains("does not key a number", LogLevel::Warning));
}

TEST_F(AnimTest, ReactivationStartsOver) {
  Animator& a = Make(Controller());
  Frames(1);
  a.SetBool("IsRunning", true);
  Frames(1);
  ASSERT_EQ(a.CurrentStateName(), "Run");
  a.gameObject().SetActive(false);
  Frames(3);
  EXPECT_EQ(a.CurrentStateName(), "Run");  // nothing runs while inactive
  a.gameObject().SetActive(true);
  // No frame has run since the activation, so the restart happens within SetActive itself.
  // Parameters return to their declared defaults, which is false for IsRunning but true for
  // Grounded.
  EXPECT_EQ(a.CurrentStateName(), "Idle");
  EXPECT_FALSE(a.GetBool("IsRunning"));
  EXPECT_TRUE(a.GetBool("Grounded"));
}

TEST_F(AnimTest, PausedGameHoldsUnlessUnscaled) {
  Animator& scaled = Make(Controller(), "A");
  Animator& unscaled = Make(Controller(), "B");
  unscaled.unscaledTime = true;
  Frames(1);
  // Both clips stand at 0.125 now. Four frames at scale 0 leave A there and take B to 5 × 0.125 =
  // 0.625.
  engine->time().timeScale = 0;
  Frames(4);
  EXPECT_FLOAT_EQ(scaled.NormalizedTime(), kDt);
  EXPECT_FLOAT_EQ(unscaled.NormalizedTime(), 5 * kDt);
}

TEST_F(AnimTest, DestroyedByItsOwnEventStopsCleanly) {
  Json c = Controller();
  // Both events are due at time 0 and Die comes first, so the animator still has an event in hand
  // when its own object has been given up for destruction.
  c["clips"]["Idle"]["events"] = Json::parse(R"([{"t": 0, "call": "Die"}, {"t": 0, "call": "Step"}])");
  engine->registry().Register<Killer>();
  Animator& a = Make(c);
  a.gameObject().AddComponent<Killer>();
  Frames(3);
  EXPECT_TRUE(engine->Find("Hero") == nullptr);
}

TEST_F(AnimTest, BodyRendererShowsThePose) {
  Animator& withComponent = Make(Controller(), "A");
  // Here the body sits beside a StickFigurePose on the animator's own object. The second
  // arrangement below has no pose component at all, just a body on a child.
  BodyRenderer& beside = withComponent.gameObject().AddComponent<BodyRenderer>();
  GameObject& bare = engine->CreateObject("B");
  GameObject& child = engine->CreateObject("Body", &bare.transform());
  BodyRenderer& alone = child.AddComponent<BodyRenderer>();
  Animator& a = bare.AddComponent<Animator>();
  // Make has already put the controller in the engine's library under this name, so the second
  // animator only has to refer to it.
  a.SetController("A");
  Frames(2);
  EXPECT_FLOAT_EQ(beside.pose.torso, 5);
  EXPECT_FLOAT_EQ(alone.pose.torso, 5);
}

// A pose or body that comes under the animator later (a child made, given one, or moved there) is
// found: the lookup is cached by its object's tree and must see changes below it.
TEST_F(AnimTest, APoseThatComesLaterIsFound) {
  GameObject& root = engine->CreateObject("R");
  GameObject& mid = engine->CreateObject("Mid", &root.transform());
  Animator& a = root.AddComponent<Animator>();
  ASSERT_TRUE(AnimLibrary::Of(*engine).Add(*engine, "A", Controller()));
  a.SetController("A");
  GameObject& elsewhere = engine->CreateObject("Elsewhere");
  // Idle keeps the torso between 0 and 10, so this value cannot come from the animator and any
  // change to it proves a write.
  constexpr float kUntouched = -99;
  // Lets the animator search the tree and find nothing to pose, so that an outdated empty result
  // would show in the checks below.
  Frames(2);
  GameObject& deep = engine->CreateObject("Deep", &mid.transform());
  // The child exists for a frame without a body, which makes adding the body a separate change
  // that the lookup must notice.
  Frames(1);
  BodyRenderer& body = deep.AddComponent<BodyRenderer>();
  body.pose.torso = kUntouched;
  Frames(2);
  EXPECT_NE(body.pose.torso, kUntouched) << "a body given to a child made later";
  // Takes the first body away with its object, so body must not be used after this and the moved
  // one becomes the only body under the animator.
  engine->Destroy(&deep);
  BodyRenderer& moved = elsewhere.AddComponent<BodyRenderer>();
  moved.pose.torso = kUntouched;
  Frames(2);
  EXPECT_EQ(moved.pose.torso, kUntouched) << "not under the animator yet";
  elsewhere.transform().SetParent(&mid.transform());
  Frames(2);
  EXPECT_NE(moved.pose.torso, kUntouched) << "a body moved under it";
}

}  // namespace
}  // namespace bv::test
