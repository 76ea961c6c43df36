// An engine with the game's content and the recording audio backend, for the match tests.
#pragma once

#include <memory>
#include <string>

#include "../support/game_fixture.h"
#include "platform/net/client.h"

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
  // Offline in a room of five, in the level, its behaviours started.
  void EnterOffline(const std::string& level) {
    engine->Instantiate("GameControl");
    NetworkClient& n = NetworkClient::Of(*engine);
    n.SetOfflineMode(true);
    n.JoinOrCreateRoom("Arena", {.maxPlayers = 5});
    for (int i = 0; i < 10 && !n.inRoom(); ++i) Frames(1);
    ASSERT_TRUE(n.inRoom());
    n.LoadLevel(level);
    for (int i = 0; i < 30 && engine->sceneName() != level; ++i) Frames(1);
    ASSERT_EQ(engine->sceneName(), level);
    Frames(2);
  }
};

}  // namespace bv::test
