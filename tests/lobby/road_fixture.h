// An engine on the game's real content with a fresh data folder and the recording audio backend.
#pragma once

#include "../support/game_fixture.h"

namespace bv::test {

class RoadTest : public GameTest {
 protected:
  RoadTest() : GameTest(5, "lobby") {}
};

}  // namespace bv::test
