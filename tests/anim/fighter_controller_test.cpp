// The fighter's controller in data/anim/Fighter.json against what the fighter's code sets.
#include <string>

#include "anim_fixture.h"
#include "combat/skill_table.h"

namespace bv::test {
namespace {

// Adds no controller of its own: SetController finds Fighter by name in the engine's content, and
// controllerData shows whether that worked. The frame at the end starts the default state, so
// tests can set parameters at once. EventLog has no Blink method, which the last check on blinking
// relies on.
class FighterAnim : public AnimTest {
 protected:
  Animator& Fighter() {
    GameObject& go = engine->CreateObject("Fighter");
    go.AddComponent<StickFigurePose>();
    log = &go.AddComponent<EventLog>();
    Animator& a = go.AddComponent<Animator>();
    a.SetController("Fighter");
    EXPECT_NE(a.controllerData(), nullptr);
    Frames(1);
    return a;
  }
};

TEST_F(FighterAnim, KnowsEveryParameterTheFighterSets) {
  Animator& a = Fighter();
  // The animator ignores a parameter it does not know, so a misspelled name would go unseen in
  // play. Asking for each name turns that into a failure, and taking names from the skill and
  // spawn tables covers rows added there later.
  std::vector<std::string> names = {"Jump",       "IsHurting", "IsDead",   "Powero",    "Blink",
                                    "kentut",     "kentuta",   "Grounded", "IsRunning", "Live",
                                    "chargeidle", "charge",    "YoCharge"};
  for (auto& r : kSkillRows) names.emplace_back(r.trigger);
  // A handler with an empty trigger has no parameter to look for.
  for (auto& h : kSpawnHandlers)
    if (!h.trigger.empty()) names.emplace_back(h.trigger);
  for (auto& n : names) EXPECT_TRUE(a.HasParameter(n)) << n;
  EXPECT_FALSE(engine->log().Contains("Animator", LogLevel::Error));
}

TEST_F(FighterAnim, EverySkillTriggerPlaysAMoveAndReturnsToIdle) {
  Animator& a = Fighter();
  for (auto& r : kSkillRows) {
    std::string t(r.trigger);
    // These two are left out of the check that a state bears its trigger's name. That the
    // parameters exist is still checked by the test above.
    if (t == "kentut" || t == "kentuta") continue;
    a.SetTrigger(t);
    Frames(1);
    EXPECT_EQ(a.CurrentStateName(), t) << "skill " << r.number;
    Frames(10);  // 1.25 s: longer than any move
    // Getting back to Idle is also what lets the next row's trigger start from a known state.
    EXPECT_EQ(a.CurrentStateName(), "Idle") << "skill " << r.number;
  }
}

TEST_F(FighterAnim, LocomotionDeathAndBlink) {
  Animator& a = Fighter();
  struct Step {
    const char* what;
    std::function<void(Animator&)> act;
    int frames;
    const char* state;
  };
  // Parameters carry over from row to row. IsRunning stays set from the first row until "stops",
  // which is why the landing ends in Run. The dead row gives its triggers 16 frames, or 2 s, to
  // show an effect, and after the respawn none of them may be playing as a move.
  std::vector<Step> steps = {
      {"runs", [](Animator& x) { x.SetBool("IsRunning", true); }, 1, "Run"},
      {"leaves the ground", [](Animator& x) { x.SetTrigger("Jump"), x.SetBool("Grounded", false); }, 1,
       "Air"},
      // The fighter fires "Jump" every frame it is in the air.
      {"stays airborne", [](Animator& x) { x.SetTrigger("Jump"); }, 1, "Air"},
      {"lands running without bouncing back into the air",
       [](Animator& x) { x.SetTrigger("Jump"), x.SetBool("Grounded", true); }, 3, "Run"},
      {"stops", [](Animator& x) { x.SetBool("IsRunning", false); }, 1, "Idle"},
      {"hurt", [](Animator& x) { x.SetTrigger("IsHurting"); }, 1, "Hurt"},
      {"dies", [](Animator& x) { x.SetBool("Live", false), x.SetTrigger("IsDead"); }, 1, "Dead"},
      {"a dead fighter neither moves nor fires",
       [](Animator& x) { x.SetTrigger("A1"), x.SetTrigger("IsHurting"), x.SetTrigger("Blink"); }, 16, "Dead"},
      {"respawns", [](Animator& x) { x.SetBool("Live", true); }, 2, "Idle"},
      {"charges", [](Animator& x) { x.SetBool("chargeidle", true); }, 1, "ChargeIdle"},
      {"second stage", [](Animator& x) { x.SetBool("chargeidle", false), x.SetBool("charge", true); }, 1,
       "Charge"},
      {"full charge", [](Animator& x) { x.SetBool("charge", false), x.SetBool("YoCharge", true); }, 1,
       "FullCharge"},
      {"released", [](Animator& x) { x.SetBool("YoCharge", false); }, 1, "Idle"},
  };
  for (auto& s : steps) {
    s.act(a);
    Frames(s.frames);
    EXPECT_EQ(a.CurrentStateName(), s.state) << s.what;
  }
  // Blink: the clip calls Blink() on the fighter.
  a.SetTrigger("Blink");
  Frames(1);
  EXPECT_EQ(a.CurrentStateName(), "Blink");
  // Carries the clip to 0.25 s, by which time its event must have been called.
  Frames(2);
  int blinks = 0;
  for (auto& l : engine->log().Captured()) blinks += l.text.find("event 'Blink'") != std::string::npos;
  EXPECT_EQ(blinks, 1);  // no receiver here: the warning shows the call was made
}

TEST_F(FighterAnim, PoseMovesWhileRunning) {
  Animator& a = Fighter();
  a.SetBool("IsRunning", true);
  // The first frame enters Run at time 0 and the other two bring it to 0.25 s.
  Frames(3);
  float first = PoseOf(a).upperLegR;
  Frames(2);  // half a stride later the legs have swapped sides
  // Poses a whole stride apart would look alike, so the second is taken only 2 × 0.125 = 0.25 s
  // after the first, where the same leg is at the opposite swing.
  EXPECT_GT(std::abs(PoseOf(a).upperLegR - first), 30);
}

}  // namespace
}  // namespace bv::test
