/*
 * Plays the first minutes of a new player through the real scenes, from the splash screen to a
 * level, by pressing the buttons on screen and checking the scene after each step.
 */
#include "frontend_fixture.h"
#include "platform/net/client.h"
#include "platform/ui/controls.h"
#include "progress/game_control.h"

namespace bv::test {
namespace {

// A first-time player, by the controls a player touches: splash, level select, name, offline play.
TEST_F(FrontendTest, NewPlayerTapsFromTheSplashIntoALevel) {
  NetworkClient::Of(*engine).settings().server = "127.0.0.1:9";  // nothing answers: stay offline
  ASSERT_EQ(engine->content().buildScenes().front(), "Splash");
  ASSERT_TRUE(engine->LoadSceneNow("Splash"));
  Frames(2);
  // A failed ASSERT here leaves only the lambda, not the test. The two frames give a scene load
  // queued by the button time to happen.
  auto press = [&](const std::string& path) {
    GameObject* go = engine->Find(path);
    ASSERT_TRUE(go) << path;
    go->GetComponent<Button>()->Press();
    Frames(2);
  };
  press("Canvas/TapArea");
  ASSERT_EQ(engine->sceneName(), "Levels");
  press("Canvas/Levels/Level2");  // still locked
  EXPECT_EQ(engine->sceneName(), "Levels");
  press("Canvas/Levels/Level1");
  ASSERT_EQ(engine->sceneName(), "Home1");
  EXPECT_EQ(engine->prefs().GetString("stickman"), "Level1");

  InputField* name = engine->Find("Canvas/NamePanel/NameField")->GetComponent<InputField>();
  name->ActivateInputField();
  // The line feed submits the name, which sets the flag checked below and becomes the network
  // nickname.
  name->Type("Nia\n");
  Frames(2);
  EXPECT_TRUE(GameControl::control()->telahdiberinama);
  press("Canvas/ControlPanel/Offline");
  Frames(3);
  EXPECT_EQ(engine->sceneName(), "Level1");
  EXPECT_EQ(NetworkClient::Of(*engine).nickName(), "Nia");
}

}  // namespace
}  // namespace bv::test
