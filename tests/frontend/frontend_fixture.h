// An engine on the game's real content with a fresh data folder and the recording audio backend.
#pragma once

#include "../support/game_fixture.h"

namespace bv::test {

class FrontendTest : public GameTest {
 protected:
  FrontendTest() : GameTest(5, "frontend") {}
};

}  // namespace bv::test
