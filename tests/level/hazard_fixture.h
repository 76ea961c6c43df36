// Hazards against stand-in fighters: a body with the fighter's two colliders, tagged as this
// client's own fighter ("LocalPlayer") or another player's ("Player"), placed by the test. With
// the game's sound table, so the sounds a hazard plays can be counted.
#pragma once

#include <string>

#include "../player/fighter_fixture.h"
#include "platform/audio/audio.h"
#include "platform/net/client.h"
#include "platform/physics/physics.h"

namespace bv::test {

class HazardTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    net = &NetworkClient::Of(*engine);
    audio = static_cast<HeadlessAudio*>(&AudioOf(*engine));
    ASSERT_TRUE(engine->Instantiate("AudioManager"));
    auto& c = engine->content();
    for (const char* tag : {"LocalPlayer", "Player"})
      c.AddTemplate(std::string("test_standin_") + tag,
                    {{"name", tag},
                     {"tag", tag},
                     {"layer", tag},
                     {"components",
                      {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                       {{"type", "BoxCollider2D"}, {"size", {0.55, 1.35}}, {"offset", {0, 0.15}}},
                       {{"type", "CircleCollider2D"}, {"radius", 0.28}, {"offset", {0, -0.62}}}}}});
    Frames(1);
    audio->ClearPlays();
  }
  // A stand-in fighter, far from everything until moved.
  GameObject* StandIn(bool local, Vec2 at = {-30, 30}) {
    return engine->Instantiate(local ? "test_standin_LocalPlayer" : "test_standin_Player", {at.x, at.y, 0});
  }
  void MoveTo(GameObject* go, Vec2 at) { go->transform().SetPosition({at.x, at.y, 0}); }
  // A copy of an object made in the test from JSON, under a fresh template name.
  GameObject* Make(Json object, Vec2 at = {}) {
    static int n = 0;
    std::string name = "test_hazard_" + std::to_string(++n);
    engine->content().AddTemplate(name, std::move(object));
    GameObject* go = engine->Instantiate(name, {at.x, at.y, 0});
    EXPECT_NE(go, nullptr) << name;
    return go;
  }
  int Plays(const std::string& clip) const {
    int n = 0;
    for (auto& p : audio->plays()) n += p.clip == clip;
    return n;
  }
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    for (auto& p : audio->plays()) out.push_back(p.clip);
    return out;
  }

  NetworkClient* net = nullptr;
  HeadlessAudio* audio = nullptr;
};

}  // namespace bv::test
