/*
 * Loads the real Level1 scene directly and checks its content: spawn and drop points, the crate
 * templates, and screens whose fields and button events reach their managers. SetUp loads the
 * scene and stops at any warning logged by then, since a load can succeed and still report
 * trouble. The tests fetch managers through One, which also expects exactly one of each, and
 * follow their references from there. They press nothing and run no frames of their own, so what
 * they see is the state the scene starts in.
 */
#include <set>

#include "match/game_manager.h"
#include "match/menu_manager.h"
#include "match/supply.h"
#include "match/supply_manager.h"
#include "match/ui_manager.h"
#include "match_fixture.h"
#include "platform/input/virtual_controls.h"

namespace bv::test {
namespace {

class Level1Test : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    ASSERT_TRUE(engine->LoadSceneNow("Level1"));
    for (auto& l : engine->log().Captured()) ASSERT_LT(l.level, LogLevel::Warning) << l.text;
  }
  // A wrong count fails the test but does not stop it: with two objects the first is returned,
  // with none at(0) throws, so the reference is never to nothing.
  template <class T>
  T& One() {
    auto all = engine->FindObjectsOfType<T>();
    EXPECT_EQ(all.size(), 1u) << T::kTypeName;
    return *all.at(0);
  }
  // A call that names the method but has no target does not count as wired.
  static bool Calls(const UIEvent& e, const std::string& method) {
    for (auto& c : e.calls)
      if (c.method == method && c.target) return true;
    return false;
  }
};

TEST_F(Level1Test, HasTheMatchPointsAndBothCrates) {
  GameManager& gm = One<GameManager>();
  ASSERT_TRUE(gm.SpawnPointsParents);
  EXPECT_GE(gm.SpawnPointsParents->childCount(), 5);
  SupplyManager& sm = One<SupplyManager>();
  ASSERT_TRUE(sm.SupplyDropParents);
  EXPECT_GE(sm.SupplyDropParents->childCount(), 3);
  // With at least as many points as crates in a drop, each crate of a drop can have a point of its
  // own.
  EXPECT_GE(sm.SupplyDropParents->childCount(), sm.DropAmount);
  ASSERT_TRUE(sm.GetComponent<NetworkView>());
  // Compared as a whole below: both kinds must turn up and no other, while several templates of
  // one kind would still pass.
  std::set<SupplyType> kinds;
  for (auto& t : sm.SupplyList) {
    GameObject* crate = engine->Instantiate(t);
    ASSERT_TRUE(crate) << t.name;
    EXPECT_EQ(crate->tag, "Supply");
    ASSERT_TRUE(crate->GetComponent<Supply>());
    EXPECT_GT(crate->GetComponent<Supply>()->LifeTime, 0);
    kinds.insert(crate->GetComponent<Supply>()->type);
  }
  EXPECT_EQ(kinds, (std::set<SupplyType>{SupplyType::Ammo, SupplyType::Potion}));
  // Every spawn point stands in the open, inside the walls.
  for (Transform* s : gm.SpawnPointsParents->children()) {
    Vec2 p = s->position().xy();
    EXPECT_GT(p.x, -22);
    EXPECT_LT(p.x, 22);
    EXPECT_GT(p.y, 0);
  }
}

TEST_F(Level1Test, ScreensAreWiredToTheirManagers) {
  GameManager& gm = One<GameManager>();
  EXPECT_TRUE(gm.initxt);
  showscore& ss = One<showscore>();
  EXPECT_TRUE(ss.roomnama && ss.txtscore);

  UIManager& ui = One<UIManager>();
  ASSERT_TRUE(ui.respawnPanel && ui.controlPanel && ui.respawnButton && ui.respawnText);
  EXPECT_FALSE(ui.respawnPanel->activeSelf());
  EXPECT_TRUE(ui.controlPanel->activeSelf());
  // The respawn countdown runs through these seconds, from 10 to 1.
  EXPECT_EQ(ui.deadDuration, 10);
  EXPECT_TRUE(Calls(ui.respawnButton->onClick, "OnPlayerRespawn"));

  MenuManager& menu = One<MenuManager>();
  ASSERT_TRUE(menu.menuCanvas && menu.muteButton && menu.muteButton2 && menu.volumeSlider);
  EXPECT_FALSE(menu.menuCanvas->activeSelf());
  EXPECT_NE(menu.mutedButtonSprite, menu.unmutedButtonSprite);
  std::set<std::string> bound;
  // The argument true takes in inactive objects; the menu starts hidden, so its buttons would be
  // missed otherwise. The method names go into one set, so it does not matter which button carries
  // which.
  for (Button* b : menu.menuCanvas->GetComponentsInChildren<Button>(true))
    for (auto& c : b->onClick.calls) bound.insert(c.method);
  for (const char* m : {"ToggleMute", "Continue", "ReturnToLoby", "QuitToDesktop"})
    EXPECT_TRUE(bound.count(m)) << m;
  EXPECT_TRUE(Calls(menu.muteButton2->GetComponent<Button>()->onClick, "ToggleMute"));

  std::set<std::string> controls;
  for (auto* v : ui.controlPanel->GetComponentsInChildren<VirtualButton>(true))
    controls.insert(v->buttonName);
  for (const char* name : {"Jump", "Charge", "Blink", "F1", "F5", "F10"})
    EXPECT_TRUE(controls.count(name)) << name;
  EXPECT_FALSE(ui.controlPanel->GetComponentsInChildren<VirtualJoystick>(true).empty());
}

}  // namespace
}  // namespace bv::test
