/*
 * Puts traps, darts, supplies, a lift and a finish trigger in contact with a fighter and checks
 * what becomes of its health, ammo, movement and score. SetUp opens an offline room, creates the
 * GameManager that keeps kills and deaths and then spawns the fighter, whose effects are replaced
 * by templates that can be counted. A test places an object, lets frames or seconds pass so that
 * physics reports the contact, and then reads the fighter and the manager. Both keep their state
 * within a test, so a loop has to compare differences or reset them.
 */
#include <gtest/gtest.h>

#include "fighter_fixture.h"
#include "level/bullet.h"
#include "match/game_manager.h"
#include "platform/net/client.h"

namespace bv::test {
namespace {

class DamageTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    auto& c = engine->content();
    // Copies counts by object name, so the tests look for HitFx and Pieces, not for the template
    // names.
    c.AddTemplate("test_hit", {{"name", "HitFx"}});
    c.AddTemplate("test_piece", {{"name", "Pieces"},
                                 {"children",
                                  {{{"name", "Piece"},
                                    {"layer", "Pickup"},
                                    {"components",
                                     {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                                      {{"type", "CircleCollider2D"}, {"radius", 0.1}}}}}}}});
    c.AddTemplate(
        "test_manager",
        {{"name", "Manager"},
         {"components", {{{"type", "GameManager"}, {"SpawnPointsParents", {{"ref", "Spawns"}}}}}},
         {"children",
          {{{"name", "Spawns"},
            {"children",
             {{{"name", "S1"}, {"position", {-8, 2}}}, {{"name", "S2"}, {"position", {8, 2}}}}}}}}});
    net = &NetworkClient::Of(*engine);
    net->SetOfflineMode(true);
    net->CreateRoom("arena");
    Frames(1);
    gm = engine->Instantiate("test_manager")->GetComponent<GameManager>();
    p = Spawn();
    p->PlayerHit = {"test_hit"};
    p->pointCollect = {"test_piece"};
    Frames(30);
  }
  // An object with a tag and a collider at the fighter: a trap (trigger) or a crate (solid, falling).
  GameObject* Drop(const std::string& tag, bool trigger, const char* component = nullptr) {
    // Numbered across all tests in the process, so each drop gets a template name of its own.
    static int n = 0;
    std::string name = "test_drop_" + std::to_string(++n);
    Json comps = {{{"type", "Rigidbody2D"}, {"gravityScale", trigger ? 0 : 1}},
                  {{"type", "BoxCollider2D"}, {"isTrigger", trigger}, {"size", {0.5, 0.5}}}};
    if (component) comps.push_back(Json::parse(component));
    engine->content().AddTemplate(name, {{"name", tag}, {"tag", tag}, {"components", comps}});
    Vec3 at = p->transform().position();
    // A trap overlaps the fighter at once, so two frames are enough; a crate starts 2 units higher
    // and its tests wait a second for it to land.
    return engine->Instantiate(name, {at.x, at.y + (trigger ? 0.0f : 2.0f), 0});
  }

  NetworkClient* net = nullptr;
  GameManager* gm = nullptr;
  PlayerController* p = nullptr;
};

TEST_F(DamageTest, TrapsHurtByTheirTagAndCreditNoKill) {
  struct Case {
    const char* tag;
    int health;  // right after the touch
    bool dies;
    bool effect;
  } cases[] = {{"Ranjau1", 4, false, true},
               {"Ranjau5", 0, true, true},
               {"Ranjau10", -5, true, true},
               {"Ranjau", 0, true, false},
               {"Wall", 5, false, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // The manager and the effects still on stage carry counts over from earlier rows, so each row
    // is judged by its difference.
    const int fx = Copies("HitFx"), deaths = gm->GetDeath(net->localPlayer());
    Ref<GameObject> trap = Drop(c.tag, true);
    Frames(2);
    // Ranjau10 takes 5 health to -5, but the death then sets it to 0, so the health column is
    // compared only for survivors.
    if (!c.dies) {
      EXPECT_EQ(p->CurrentHealth, c.health);
    }
    EXPECT_EQ(p->isDead, c.dies);
    EXPECT_EQ(Copies("HitFx") - fx, c.effect ? 1 : 0);
    EXPECT_EQ(gm->GetDeath(net->localPlayer()) - deaths, c.dies ? 1 : 0);
    EXPECT_EQ(gm->GetKill(net->localPlayer()), 0);
    if (c.dies) {
      EXPECT_EQ(p->CurrentHealth, 0);  // set to 0 by the death even from below
      EXPECT_FALSE(p->canMove);
      EXPECT_TRUE(p->m_Body->isKinematic());
      EXPECT_EQ(Copies("Pieces"), 1);
    }
    // The trap goes before the fighter is revived, or it would still lie on him in his next life.
    engine->Destroy(trap.get());
    Seconds(1.2f);
    if (c.dies) p->DoRespawn();
    p->CurrentHealth = p->MaxHealth;
    // A leftover burst would break the exact count of one for the next row that dies.
    for (auto& go : engine->objects())
      if (go->name == "Pieces") engine->Destroy(go.get());
    Frames(20);
  }
}

// Several clients may send "Die" for one death: a dead fighter counts one death and credits no
// second kill.
TEST_F(DamageTest, OneDeathAndOneKillPerLife) {
  p->m_Player = PlayerRef(2);  // a copy of another player, shot by the local player
  // With 1 health left either dart kills with its damage of 3, so the other meets a fighter who
  // may already be dead.
  p->CurrentHealth = 1;
  engine->content().AddTemplate("test_dart",
                                {{"name", "Dart"},
                                 {"tag", "BulletStatic"},
                                 {"components",
                                  {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
                                   {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {0.3, 0.3}}},
                                   {{"type", "BulletStatic"}, {"BulletDamage", 3}, {"LifeTime", 5}}}}});
  for (int i = 0; i < 2; ++i) {
    GameObject* d = engine->Instantiate("test_dart", p->transform().position());
    d->GetComponent<BulletStatic>()->Initialize(1, net->localPlayer());
    d->GetComponent<Rigidbody2D>()->SetVelocity({0, 0});
  }
  Frames(2);
  p->Die();
  p->Die();
  EXPECT_TRUE(p->isDead);
  EXPECT_EQ(gm->GetKill(net->localPlayer()), 1);
  // Read for the local player, though m_Player now names player 2.
  EXPECT_EQ(gm->GetDeath(net->localPlayer()), 1);
  EXPECT_EQ(Copies("Pieces"), 1);  // one burst

  p->Respawn();
  Frames(1);
  EXPECT_FALSE(p->isDead);
  EXPECT_EQ(p->CurrentHealth, p->MaxHealth);
  EXPECT_EQ(p->CurrentBullets, p->MaxBullets);
  EXPECT_TRUE(p->canFire && p->canMove);
  EXPECT_FALSE(p->m_Body->isKinematic());
  EXPECT_FLOAT_EQ(p->PlayerHealthBar->fillAmount, 1);
  // Either spawn point will do: S1 lies at x -8, S2 at 8.
  EXPECT_NEAR(std::abs(p->transform().position().x), 8, 0.5f);
  p->Die();
  EXPECT_EQ(gm->GetDeath(net->localPlayer()), 2);  // a new life dies again
}

TEST_F(DamageTest, SuppliesAreCappedAndCrateTagsAct) {
  p->CurrentHealth = 2;
  Drop("Supply", false, R"({"type": "Supply", "supplyType": "Potion"})");
  Seconds(1);
  EXPECT_EQ(p->CurrentHealth, p->MaxHealth);
  EXPECT_FLOAT_EQ(p->PlayerHealthBar->fillAmount, 1);

  p->CurrentBullets = 10;  // a full charge
  Drop("Supply", false, R"({"type": "Supply", "supplyType": "Ammo"})");
  Seconds(1);
  // The cap also works downwards: a pickup at 10 rounds leaves MaxBullets.
  EXPECT_EQ(p->CurrentBullets, p->MaxBullets);

  Ref<GameObject> coin = Drop("Collect", false);
  Seconds(1);
  // The Ref turns false once its object is destroyed.
  EXPECT_FALSE(coin);

  engine->content().AddTemplate("test_lift", {{"name", "Lift"},
                                              {"tag", "MovingPlatform"},
                                              {"layer", "Platform"},
                                              {"components",
                                               {{{"type", "Rigidbody2D"}, {"bodyType", "kinematic"}},
                                                {{"type", "BoxCollider2D"}, {"size", {3, 0.4}}}}}});
  GameObject* lift = engine->Instantiate("test_lift", {12, 0.2f, 0});
  // The lift spans x from 10.5 to 13.5. Landing on it makes the fighter its child, and moving him
  // to x 0 ends the contact and the parenting.
  p->transform().SetPosition({12, 1.5f, 0});
  Seconds(0.5f);
  EXPECT_EQ(p->transform().parent(), &lift->transform());
  p->transform().SetPosition({0, 1.5f, 0});
  Seconds(0.5f);
  EXPECT_EQ(p->transform().parent(), nullptr);
}

TEST_F(DamageTest, FinishFreezesTheFighterAndPowersItUpEverywhere) {
  gc->playerLevel = 6;
  Drop("Finish", true);
  Frames(2);
  EXPECT_TRUE(p->m_Body->GetConstraints().freezePositionX);
  EXPECT_TRUE(p->m_Body->GetConstraints().freezePositionY);
  EXPECT_EQ(p->TriggerCount("Powero"), 2);  // its own and the call's
  EXPECT_EQ(p->playerLeveltxt->text, "6");
  p->JanganHentikan();
  EXPECT_FALSE(p->m_Body->GetConstraints().freezePositionX);
  // Only the position is released; rotation has to stay frozen or the fighter could tip over.
  EXPECT_TRUE(p->m_Body->GetConstraints().freezeRotation);
}

}  // namespace
}  // namespace bv::test
