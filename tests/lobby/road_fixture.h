// An engine on the game's real content with a fresh data folder and the recording audio backend.
#pragma once

#include "../support/game_fixture.h"
#include "progress/game_control.h"

namespace bv::test {

class RoadTest : public GameTest {
 protected:
  RoadTest() : GameTest(5, "lobby") {}
};

// With the progress record running, as the splash scene leaves it.
class RecordTest : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    ASSERT_TRUE(engine->Instantiate("GameControl"));
    Frames(1);
    record = GameControl::control();
    ASSERT_TRUE(record);
  }
  GameControl* record = nullptr;
};

}  // namespace bv::test
