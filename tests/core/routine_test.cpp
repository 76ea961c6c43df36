/*
 * Runs coroutines on a behaviour and checks when they resume, how they are stopped and when their
 * memory goes. Timer's coroutines suspend on seconds, frames, conditions and a nested routine, and
 * write to a log. RoutineTest puts a Timer on an object; the tests start routines, step frames and
 * read the log back. The frame counts carry the meaning: 60 frames are one second of unscaled
 * time.
 */
#include <memory>

#include "fixture.h"

namespace bv::test {
namespace {

class Timer : public Behaviour {
  BV_BEHAVIOUR(Timer)
 public:
  std::vector<std::string> log;
  bool flag = false;
  // Tick is listed by name so that StartRoutine("Tick") can find it; the other coroutines are
  // called directly and their Routine is handed over.
  static void Describe(Fields<Timer>& f) { f.NamedRoutine("Tick", &Timer::Tick); }
  // The name is taken by value: a coroutine keeps its parameters in its own frame, so the string
  // outlives the caller's temporary across the wait.
  Routine Wait(float s, std::string name) {
    log.push_back(name + ">");
    co_await WaitForSeconds{s};
    log.push_back(name + "<");
  }
  Routine Tick() {
    for (;;) {
      log.push_back("tick");
      co_await WaitForSeconds{1};
    }
  }
  Routine Frames() {
    co_await NextFrame{};
    log.push_back("f1");
    co_await NextFrame{};
    log.push_back("f2");
  }
  Routine Until() {
    co_await WaitUntil{[this] { return flag; }};
    log.push_back("until");
  }
  // A named condition may own what it watches.
  Routine Shared(std::shared_ptr<bool> ready) {
    // The parameter and the lambda both hold ready inside the coroutine frame, so use_count()
    // returns to 1 only once that frame is destroyed.
    auto isReady = [ready] { return *ready; };
    co_await WaitUntil{isReady};
    log.push_back("shared");
  }
  Routine Outer() {
    log.push_back("outer>");
    co_await Wait(0.5f, "inner");
    log.push_back("outer<");
  }
};

class RoutineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine->registry().Register<Timer>();
    go = &engine->CreateObject("t");
    t = &go->AddComponent<Timer>();
  }
  GameObject* go;
  Timer* t;
};

TEST_F(RoutineTest, RunsAtOnceUpToTheFirstWaitThenOnGameTime) {
  t->StartRoutine(t->Wait(1.0f, "w"));
  EXPECT_EQ(t->log, (std::vector<std::string>{"w>"}));
  // 59 frames are 0.98 s, just short of the wait; two more reach 1.02 s and leave room for
  // rounding in the summed time.
  Frames(59);
  EXPECT_EQ(t->log.size(), 1u);
  Frames(2);
  EXPECT_EQ(t->log.back(), "w<");
  EXPECT_EQ(t->RoutineCount(), 0u);
}

TEST_F(RoutineTest, WaitsFollowTheTimeScale) {
  engine->time().timeScale = 0.5f;
  t->StartRoutine(t->Wait(1.0f, "w"));
  Frames(90);
  EXPECT_EQ(t->log.size(), 1u) << "1.5 s of real time is 0.75 s of game time";
  // 130 frames in all are 2.17 s real and 1.08 s game time, past the wait.
  Frames(40);
  EXPECT_EQ(t->log.back(), "w<");
}

TEST_F(RoutineTest, FramesConditionsAndNesting) {
  t->StartRoutine(t->Frames());
  t->StartRoutine(t->Until());
  t->StartRoutine(t->Outer());
  EXPECT_EQ(t->log, (std::vector<std::string>{"outer>", "inner>"}));
  Frames(1);
  EXPECT_EQ(t->log.back(), "f1");
  t->flag = true;
  Frames(1);
  EXPECT_NE(std::find(t->log.begin(), t->log.end(), "until"), t->log.end());
  EXPECT_NE(std::find(t->log.begin(), t->log.end(), "f2"), t->log.end());
  // 32 frames in all are 0.53 s, so the inner 0.5 s wait is over and Outer has resumed behind it.
  Frames(30);
  EXPECT_EQ(t->log.back(), "outer<");
}

TEST_F(RoutineTest, ConditionsThatOwnTheirStateReleaseItOnce) {
  auto ready = std::make_shared<bool>(false);
  t->StartRoutine(t->Shared(ready));
  Frames(2);
  *ready = true;
  Frames(1);
  EXPECT_EQ(t->log.back(), "shared");
  Frames(1);
  EXPECT_EQ(ready.use_count(), 1);
}

// Whichever way a routine ends, its frame (and what it holds) is gone by the next frame, also while
// others keep running.
TEST_F(RoutineTest, EndedRoutinesReleaseWhatTheyHoldByTheNextFrame) {
  t->StartRoutine("Tick");
  for (int way = 0; way < 4; ++way) {
    SCOPED_TRACE(way);
    auto ready = std::make_shared<bool>(false);
    RoutineHandle h = t->StartRoutine(t->Shared(ready), "shared");
    Frames(2);
    ASSERT_GT(ready.use_count(), 1);
    if (way == 0) *ready = true;  // finishes
    if (way == 1) t->StopRoutine(h);
    if (way == 2) t->StopRoutine("shared");
    if (way == 3) t->StopAllRoutines();
    Frames(1);
    EXPECT_EQ(ready.use_count(), 1);
    // StopAllRoutines ended Tick as well; it is started again so that the last count is 1.
    if (way == 3) t->StartRoutine("Tick");
  }
  EXPECT_EQ(t->RoutineCount(), 1u);
}

TEST_F(RoutineTest, StopByNameAndStopAll) {
  t->StartRoutine("Tick");
  t->StartRoutine(t->Wait(0.5f, "w"), "w");
  Frames(61);
  EXPECT_EQ(std::count(t->log.begin(), t->log.end(), "tick"), 2);
  t->StopRoutine("Tick");
  Frames(120);
  EXPECT_EQ(std::count(t->log.begin(), t->log.end(), "tick"), 2);
  t->StartRoutine("Tick");
  t->StopAllRoutines();
  // The restart logged the third tick at once; 70 frames exceed a second, so a surviving routine
  // would log a fourth.
  Frames(70);
  EXPECT_EQ(std::count(t->log.begin(), t->log.end(), "tick"), 3);
  EXPECT_FALSE(t->StartRoutine("NoSuchRoutine"));
}

TEST_F(RoutineTest, RoutinesEndWithTheirObject) {
  Ref<Timer> ref(t);
  t->StartRoutine("Tick");
  Frames(1);
  engine->Destroy(go);
  Frames(200);  // the coroutine frame must be gone without touching the freed behaviour
  EXPECT_FALSE(ref);
}

TEST_F(RoutineTest, DeactivationEndsRoutines) {
  t->StartRoutine("Tick");
  go->SetActive(false);
  go->SetActive(true);
  // Two seconds would bring more ticks if activating the object again resumed the routine.
  Frames(120);
  EXPECT_EQ(std::count(t->log.begin(), t->log.end(), "tick"), 1);
}

}  // namespace
}  // namespace bv::test
