// A headless test level for the fighter: a floor, a wall, the progress record and a small fighter
// template built in memory, on an engine with the game's content.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../support/temp_dir.h"
#include "game_registry.h"
#include "platform/core/engine.h"
#include "player/player_controller.h"
#include "progress/game_control.h"

namespace bv::test {

// Describes a small level in JSON held in memory and steps it at a fixed 60 frames a second.
// FighterTemplate gives the fighter; SetUp registers it together with its projectiles and a scene,
// loads that scene and keeps the progress record found in it. A test then calls Spawn, sets input
// or taps a button, runs frames, and reads the fighter or counts objects by name. The helpers work
// on one shared engine and advance the game only through Frames.
inline Json FighterTemplate() {
  Json slots = Json::array();
  // Ten bare children, Slot0 to Slot9, which are hung under Overhead/Magazine at the end of the
  // template.
  for (int i = 0; i < 10; ++i) slots.push_back({{"name", "Slot" + std::to_string(i)}});
  // Each "ref" is a path from the fighter's root through the children declared below, so renaming
  // or moving a child means changing its refs too. Several fields may point at one object:
  // Overhead/Health serves both the bar and its rectangle. A "template" entry names a template
  // instead, which SetUp has to register under that same name.
  Json pc = {{"type", "PlayerController"},
             {"Speed", 6},
             {"JumpForce", 600},
             {"WhatIsGround", {"Ground", "Platform"}},
             {"GroundCheck", {{"ref", "GroundCheck"}}},
             {"AmmoMagazie", {{"ref", "Overhead/Magazine"}}},
             {"AmmoMagazineRect", {{"ref", "Overhead/Magazine"}}},
             {"PlayerNameRect", {{"ref", "Overhead/Name"}}},
             {"PlayerHealthBarRect", {{"ref", "Overhead/Health"}}},
             {"PlayerHealthBar", {{"ref", "Overhead/Health"}}},
             {"PlayerBulletBar", {{"ref", "Overhead/Charge"}}},
             {"PlayerName", {{"ref", "Overhead/Name"}}},
             {"playerLeveltxt", {{"ref", "Overhead/Level"}}},
             {"showbubblechat", {{"ref", "Overhead/Bubble"}}},
             {"inilah", {{"ref", "Overhead/Bubble"}}},
             {"showinput", {{"ref", "Chat"}}},
             {"mainInputField", {{"ref", "Chat"}}},
             {"particlefield", {{"ref", "Aura"}}},
             {"line", {{"ref", "Rope"}}},
             {"mask", {"Ground", "Platform"}},
             {"blinkDistance", 3},
             {"bp1", {{"ref", "Hitbox1"}}},
             {"bp5", {{"template", "test_bolt"}}},
             {"bp40", {{"template", "test_bolt"}}},
             {"bulletkentut", {{"template", "test_fart"}}},
             {"spawnnaga", {{"ref", "Front"}}},
             {"spawnkuro2", {{"ref", "Front"}}},
             {"spawnrasen", {{"ref", "Front"}}}};
  // The sizes fit together. The circle reaches down to -0.6 - 0.3 = -0.9, so on a floor whose top
  // is at 0 the fighter's origin rests at about 0.9. GroundCheck at -1.0 then lies about 0.1 below
  // the floor's surface. Changing the circle or its offset means moving GroundCheck with it.
  return {{"name", "Fighter"},
          {"tag", "Player"},
          {"layer", "Player"},
          {"components",
           {{{"type", "Rigidbody2D"}, {"gravityScale", 3}, {"constraints", {{"freezeRotation", true}}}},
            {{"type", "BoxCollider2D"}, {"size", {0.6, 1.4}}, {"offset", {0, 0.1}}, {"friction", 0}},
            {{"type", "CircleCollider2D"}, {"radius", 0.3}, {"offset", {0, -0.6}}, {"friction", 0}},
            {{"type", "DistanceJoint2D"}},
            pc}},
          {"children",
           {{{"name", "GroundCheck"}, {"position", {0, -1.0}}},
            {{"name", "Front"}, {"position", {0.8, 0}}},
            {{"name", "Rope"}, {"components", {{{"type", "LineRenderer"}}}}},
            {{"name", "Aura"}, {"active", false}},
            {{"name", "Chat"}, {"components", {{{"type", "InputField"}}}}},
            {{"name", "Hitbox1"},
             {"tag", "Bullet"},
             {"position", {0.7, 0}},
             {"components",
              {{{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {0.5, 0.5}}},
               {{"type", "Bullet"}, {"BulletDamage", 1}}}}},
            {{"name", "Overhead"},
             {"position", {0, 1.2}},
             {"children",
              {{{"name", "Name"}, {"components", {{{"type", "Text"}}}}},
               {{"name", "Level"}, {"components", {{{"type", "Text"}}}}},
               {{"name", "Health"}, {"components", {{{"type", "Image"}, {"imageType", "filled"}}}}},
               {{"name", "Charge"}, {"components", {{{"type", "Image"}, {"imageType", "filled"}}}}},
               {{"name", "Bubble"}, {"components", {{{"type", "Text"}}}}},
               {{"name", "Magazine"}, {"children", slots}}}}}}}};
}

class FighterTest : public ::testing::Test {
 protected:
  // When an ASSERT in here fails, GoogleTest skips the test body but still runs TearDown, which
  // therefore has to cope with a half-built fixture.
  void SetUp() override {
    EngineConfig cfg;
    cfg.contentDir = BV_CONTENT_DIR;
    // The engine gets a data directory of its own, which TearDown removes, so that nothing saved
    // by one test is found by the next.
    dataDir = FreshTempDir("fighter");
    cfg.dataDir = dataDir;
    cfg.seed = 3;
    cfg.echoLog = false;
    engine = std::make_unique<Engine>(cfg);
    scope = std::make_unique<EngineScope>(*engine);
    // The game's types have to be installed before the scene is loaded, because its objects name
    // components such as GameControl.
    InstallGame(*engine);
    engine->log().StartCapture();
    auto& c = engine->content();
    c.AddTemplate("test_fighter", FighterTemplate());
    c.AddTemplate("test_bolt",
                  {{"name", "Bolt"},
                   {"tag", "BulletStatic"},
                   {"layer", "Projectile"},
                   {"components",
                    {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                     {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {0.4, 0.4}}},
                     {{"type", "BulletStatic"}, {"BulletSpeed", 8}, {"LifeTime", 2}, {"BulletDamage", 1}}}}});
    // This is a copy of the bolt's JSON, so renaming it leaves test_bolt untouched. The different
    // object name lets Copies tell the two projectiles apart.
    Json fart = c.Template("test_bolt", nullptr)->json;
    fart["name"] = "Fart";
    c.AddTemplate("test_fart", fart);
    // The floor is 1 high and centred at -0.5, which puts its top at y = 0 and lets it run from x
    // = -40 to 40. The wall stands on it from y = 0 to 6, with its near face at x = 19.5.
    c.AddScene("test_arena", {{"objects",
                               {{{"name", "Record"}, {"components", {{{"type", "GameControl"}}}}},
                                {{"name", "Floor"},
                                 {"tag", "Ground"},
                                 {"layer", "Ground"},
                                 {"position", {0, -0.5}},
                                 {"components", {{{"type", "BoxCollider2D"}, {"size", {80, 1}}}}}},
                                {{"name", "Wall"},
                                 {"tag", "Wall"},
                                 {"layer", "Ground"},
                                 {"position", {20, 3}},
                                 {"components", {{{"type", "BoxCollider2D"}, {"size", {1, 6}}}}}}}}});
    ASSERT_TRUE(engine->LoadSceneNow("test_arena"));
    // The record exists only once the scene with the Record object is loaded, so it is fetched
    // last.
    gc = GameControl::control();
    ASSERT_NE(gc, nullptr);
  }
  // The scope was made from the engine and goes first; the directory is deleted after the engine
  // that used it is gone. With the error_code overload a failed deletion is not thrown out of the
  // test.
  void TearDown() override {
    scope.reset();
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }

  // A fighter standing on the floor at x.
  PlayerController* Spawn(float x = 0, const char* name = "test_fighter") {
    // The origin starts at y = 1.0, about 0.1 above where the fighter rests, so it needs some
    // frames to land before it counts as standing.
    GameObject* go = engine->Instantiate(name, {x, 1.0f, 0});
    EXPECT_NE(go, nullptr);
    return go ? go->GetComponent<PlayerController>() : nullptr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame(1.0f / 60);
  }
  // Adding 0.5 rounds to the nearest frame instead of cutting off: 0.33 s is 19.8 frames and runs
  // 20.
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  // Presses a virtual button for exactly one frame.
  void Tap(const std::string& button) {
    // The release is set after the frame, so no frame has run with the button up when this
    // returns.
    engine->input().SetButton(button, true);
    Frames(1);
    engine->input().SetButton(button, false);
  }
  int Copies(const std::string& objectName) const {
    int n = 0;
    // Objects already marked destroyed may still be in the engine's list and are not counted.
    for (auto& go : engine->objects())
      if (go->live() && !go->destroyed() && go->name == objectName) ++n;
    return n;
  }

  std::unique_ptr<Engine> engine;
  // Declared after the engine, so it is also destroyed before it if TearDown has not run.
  std::unique_ptr<EngineScope> scope;
  GameControl* gc = nullptr;
  std::filesystem::path dataDir;
};

}  // namespace bv::test
