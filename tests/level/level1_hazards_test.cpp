// Level1's hazards as a player meets them: every kind is there, none sits on a spawn point, a
// supply drop or the finish, and the rock chute drops only in offline play.
#include <gtest/gtest.h>

#include <set>

#include "../match/net_fixture.h"
#include "level/breakable.h"
#include "level/cannon.h"
#include "level/launcher.h"
#include "level/platform_mover.h"
#include "level/pushed_prop.h"
#include "level/ranjau.h"
#include "level/reveal_area.h"
#include "match/game_manager.h"
#include "match/quick_start.h"
#include "match/supply_manager.h"
#include "player/player_controller.h"

namespace bv::test {
namespace {

class Level1HazardsTest : public NetMatchTest {
 protected:
  Client& Offline() {
    Client& c = AddClient("ann", false);
    EXPECT_EQ(StartQuickMatch(*c.engine, {"Level1", "Solo", "ann", "", true}), "");
    EXPECT_TRUE(RunUntil([&] { return c.engine->FindObjectOfType<GameManager>() != nullptr; }));
    return c;
  }
  static std::vector<std::string> TagsUnder(GameObject& go) {
    std::vector<std::string> out{go.tag};
    for (Transform* c : go.transform().children())
      for (auto& t : TagsUnder(c->gameObject())) out.push_back(t);
    return out;
  }
};

TEST_F(Level1HazardsTest, EveryKindIsThereAndNoneSitsWhereAPlayerMustStand) {
  Client& c = Offline();
  Engine& e = *c.engine;
  EXPECT_GE(e.FindObjectsOfType<cannon>().size(), 1u);
  EXPECT_GE(e.FindObjectsOfType<ubahbox>().size(), 1u);
  EXPECT_GE(e.FindObjectsOfType<breakableobject>().size(), 1u);
  EXPECT_GE(e.FindObjectsOfType<PlatformMover>().size(), 1u);
  EXPECT_GE(e.FindObjectsOfType<scriptutkmenampakan>().size(), 1u);
  EXPECT_GE(e.FindObjectsOfType<adforce>().size(), 1u);
  EXPECT_GE(e.FindObjectsOfType<luncurkan>().size(), 1u);
  std::set<std::string> damages;
  for (ranjau* r : e.FindObjectsOfType<ranjau>())
    for (auto& t : TagsUnder(r->gameObject()))
      if (t.rfind("Ranjau", 0) == 0) damages.insert(t);
  EXPECT_EQ(damages, (std::set<std::string>{"Ranjau", "Ranjau1", "Ranjau5", "Ranjau10"}));

  // No trap or cannon area comes within a unit of where a fighter appears, a crate lands or the
  // level ends.
  std::vector<Vec2> points;
  GameManager* gm = e.FindObjectOfType<GameManager>();
  SupplyManager* sm = e.FindObjectOfType<SupplyManager>();
  ASSERT_TRUE(gm && gm->SpawnPointsParents && sm && sm->SupplyDropParents);
  for (Transform* t : gm->SpawnPointsParents->children()) points.push_back(t->position().xy());
  for (Transform* t : sm->SupplyDropParents->children()) points.push_back(t->position().xy());
  for (GameObject* f : e.FindGameObjectsWithTag("Finish")) points.push_back(f->transform().position().xy());
  ASSERT_GE(points.size(), 10u);
  std::vector<Collider2D*> areas;
  for (auto* h : e.FindObjectsOfType<ShowHideHazard>())
    for (auto* col : h->gameObject().GetComponentsInChildren<Collider2D>()) areas.push_back(col);
  ASSERT_FALSE(areas.empty());
  for (Collider2D* a : areas)
    for (Vec2 p : points)
      for (float dy : {0.0f, 0.5f, 1.0f})
        EXPECT_FALSE(a->OverlapPoint({p.x, p.y + dy}))
            << a->gameObject().Path() << " at " << p.x << ", " << p.y;
}

TEST_F(Level1HazardsTest, RockChuteDropsOfflineOnly) {
  Client& off = Offline();
  luncurkan* chute = off.engine->FindObjectOfType<luncurkan>();
  ASSERT_TRUE(chute);
  int frames = static_cast<int>((chute->intnya + 1) * 60);
  auto rocks = [](Client& c) {
    int n = 0;
    for (auto& go : c.engine->objects()) n += go->live() && !go->destroyed() && go->name == "FallingRock";
    return n;
  };
  EXPECT_TRUE(RunUntil([&] { return rocks(off) > 0; }, frames));

  clients.clear();
  StartServer();
  Client& on = AddClient("bob", false);
  ASSERT_EQ(StartQuickMatch(*on.engine, {"Level1", "Arena", "bob", serverAddress, false}), "");
  ASSERT_TRUE(RunUntil([&] { return on.engine->FindObjectOfType<GameManager>() != nullptr; }, 3000));
  RunFrames(frames);
  EXPECT_EQ(rocks(on), 0);
}

// Two players in Level1 over the real server: the one who walks into the spikes and the cannon's
// range sets them off on their own client only; the other client's hazards stay idle.
TEST_F(Level1HazardsTest, AnotherPlayerSetsOffNothingOnThisClient) {
  StartServer();
  Client& a = AddClient("ann", false);
  Client& b = AddClient("bob", false);
  auto mine = [](Client& c) {
    EngineScope scope(*c.engine);
    GameObject* go = PlayerController::LocalPlayerInstance();
    return go ? go->GetComponent<PlayerController>() : nullptr;
  };
  ASSERT_EQ(StartQuickMatch(*a.engine, {"Level1", "Arena", "ann", serverAddress, false}), "");
  ASSERT_TRUE(RunUntil([&] { return mine(a) != nullptr; }));
  ASSERT_EQ(StartQuickMatch(*b.engine, {"Level1", "Arena", "bob", serverAddress, false}), "");
  auto fighters = [](Client& c) { return c.engine->FindObjectsOfType<PlayerController>().size(); };
  ASSERT_TRUE(RunUntil([&] { return fighters(a) == 2 && fighters(b) == 2 && mine(b); }));
  // Ann waits far from every hazard, up on the summit.
  mine(a)->transform().SetPosition({-1, 12.6f, 0});
  RunFrames(30);

  auto trap = [](Client& c) { return c.engine->Find("Hazards/SpikesGround")->GetComponent<ranjau>(); };
  auto gun = [](Client& c) { return c.engine->Find("Hazards/CannonGround")->GetComponent<cannon>(); };
  auto balls = [](Client& c) {
    int n = 0;
    for (auto& go : c.engine->objects()) n += go->live() && !go->destroyed() && go->name == "CannonBall";
    return n;
  };
  PlayerController* bob = mine(b);
  bob->MaxHealth = bob->CurrentHealth = 50;
  // Bob walks into the spikes, then back into the cannon's range from its far side.
  Vec3 spikes = b.engine->Find("Hazards/SpikesGround")->transform().position();
  bob->transform().SetPosition({spikes.x - 2, 1, 0});
  b.engine->input().SetAxis("Horizontal", 1);
  ASSERT_TRUE(RunUntil([&] { return trap(b)->munculed; }, 240));
  b.engine->input().SetAxis("Horizontal", 0);
  RunFrames(10);
  EXPECT_EQ(bob->CurrentHealth, 49);
  Vec3 cannonAt = b.engine->Find("Hazards/CannonGround")->transform().position();
  bob->transform().SetPosition({cannonAt.x + 10.5f, 1, 0});
  b.engine->input().SetAxis("Horizontal", -1);
  ASSERT_TRUE(RunUntil([&] { return gun(b)->munculed; }, 240));
  b.engine->input().SetAxis("Horizontal", 0);
  ASSERT_TRUE(RunUntil([&] { return balls(b) == 1; }, 120));
  // Long enough for bob's copy on ann's client to have stood in both places.
  RunFrames(60);
  EXPECT_FALSE(trap(a)->munculed);
  EXPECT_FALSE(gun(a)->munculed);
  EXPECT_EQ(balls(a), 0);
}

}  // namespace
}  // namespace bv::test
