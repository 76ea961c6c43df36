// Level1 on the game's real content with a fresh data folder and a stand-in for this client's own
// fighter (a body tagged "LocalPlayer" with two colliders, as the real one has).
#pragma once

#include <string>

#include "../support/game_fixture.h"
#include "platform/ui/controls.h"
#include "progress/game_control.h"

namespace bv::test {

class UnlockTest : public GameTest {
 protected:
  UnlockTest() : GameTest(5, "unlock") {}
  void SetUp() override {
    GameTest::SetUp();
    engine->Instantiate("GameControl");
    engine->Instantiate("AudioManager");
    Frames(1);
    engine->content().AddTemplate(
        "TestFighter", {{"name", "Fighter"},
                        {"tag", "LocalPlayer"},
                        {"layer", "LocalPlayer"},
                        {"components",
                         {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                          {{"type", "BoxCollider2D"}, {"size", {0.55, 1.35}}},
                          {{"type", "CircleCollider2D"}, {"radius", 0.28}, {"offset", {0, -0.62}}}}}});
  }
  GameControl& record() { return *GameControl::control(); }
  // Loads Level1 (the record's values apply to what starts in it).
  void EnterLevel1() {
    ASSERT_TRUE(engine->LoadSceneNow("Level1"));
    Frames(2);
  }
  GameObject* Spawn(const std::string& tag, Vec2 at) {
    GameObject* f = engine->Instantiate("TestFighter", {at.x, at.y, 0});
    f->tag = tag;
    return f;
  }
  // Walks a body onto an object and lets the physics notice.
  void Touch(GameObject& body, GameObject& target) {
    body.transform().SetPosition(target.transform().position());
    Frames(3);
  }
  // An object by its path from the scene's top, active or not.
  GameObject& Obj(const std::string& path) {
    size_t slash = path.find('/');
    GameObject* root = engine->Find(path.substr(0, slash));
    Transform* t = root && slash != std::string::npos ? root->transform().Find(path.substr(slash + 1))
                                                      : (root ? &root->transform() : nullptr);
    if (!t) {
      ADD_FAILURE() << "no " << path;
      throw std::runtime_error("no " + path);
    }
    return t->gameObject();
  }
  Button& SkillButton(int n) {
    return *Obj("HUD/Controls/SkillBar/Page" + std::to_string((n - 1) / 10 + 1) + "/F" + std::to_string(n))
                .GetComponent<Button>();
  }
  bool Lit(int n) { return SkillButton(n).GetComponent<Image>()->color == Color{1, 1, 1, 1}; }
  std::filesystem::path saveFile() const { return dir / "playerInfo20.dat"; }
  // The record as the file holds it.
  PlayerData Saved() {
    PlayerData now = record();
    record().Load();
    PlayerData saved = record();
    static_cast<PlayerData&>(record()) = now;
    return saved;
  }
};

}  // namespace bv::test
