// An engine with the game's content and the recording audio backend, for the match tests.
#pragma once

#include <memory>
#include <string>

#include "../support/game_fixture.h"

namespace bv::test {

class MatchTest : public GameTest {
 protected:
  // Builds one object from data and lets it wake.
  GameObject* Build(const Json& object) {
    static int n = 0;
    std::string name = "match_test_" + std::to_string(++n);
    engine->content().AddTemplate(name, object);
    return engine->Instantiate(name);
  }
  int PlaysOf(const std::string& clip) const { return Plays(clip); }
};

}  // namespace bv::test
