// Fights between two or three clients over the real room server, in a small arena that also has the
// death screen; optionally through the lag proxy. Helpers act as a player would: place, face, fire.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "match/ui_manager.h"
#include "platform/input/bindings.h"
#include "platform/services/services.h"
#include "room_fixture.h"

namespace bv::test {

class FightTest : public RoomTest {
 protected:
  void AddContent(Content& content) override {
    using J = nlohmann::json;
    J ui = {{"name", "UI"},
            {"components",
             {{{"type", "UIManager"},
               {"respawnPanel", {{"ref", "UI/Respawn"}}},
               {"controlPanel", {{"ref", "UI/Controls"}}},
               {"respawnButton", {{"ref", "UI/Respawn/Button"}}},
               {"respawnText", {{"ref", "UI/Respawn/Count"}}},
               {"killerText", {{"ref", "UI/Respawn/Killer"}}}}}},
            {"children",
             {{{"name", "Controls"}},
              {{"name", "Respawn"},
               {"active", false},
               {"children",
                {{{"name", "Button"},
                  {"components",
                   {{{"type", "Button"},
                     {"interactable", false},
                     {"onClick", {{{"target", {{"ref", "UI"}}}, {"method", "OnPlayerRespawn"}}}}}}}},
                 {{"name", "Count"}, {"components", {{{"type", "Text"}}}}},
                 {{"name", "Killer"}, {"components", {{{"type", "Text"}}}}}}}}}}};
    J feed = {{"name", "Feed"}, {"components", {{{"type", "RectTransform"}}, {{"type", "KillFeed"}}}}};
    content.AddScene(
        "fight_arena",
        {{"objects",
          {{{"name", "Floor"},
            {"tag", "Ground"},
            {"layer", "Ground"},
            {"position", {0, -0.5}},
            {"components", {{{"type", "BoxCollider2D"}, {"size", {80, 1}}}}}},
           {{"name", "Beam"},  // something the rope can hold on to, high above the floor
            {"tag", "Ground"},
            {"layer", "Ground"},
            {"position", {0, 6}},
            {"components",
             {{{"type", "Rigidbody2D"}, {"bodyType", "static"}},
              {{"type", "BoxCollider2D"}, {"size", {8, 0.4}}}}}},
           {{"name", "Camera"},
            {"position", {0, 3}},
            {"components", {{{"type", "Camera"}, {"orthographicSize", 7}}}}},
           {{"name", "Manager"},
            {"components", {{{"type", "GameManager"}, {"SpawnPointsParents", {{"ref", "Manager/Spawns"}}}}}},
            {"children", {{{"name", "Spawns"}, {"children", {{{"name", "S"}, {"position", {8, 1}}}}}}}}},
           ui,
           feed}}});
  }

  static int ShownSlots(PlayerController* p) {
    int n = 0;
    for (int i = 0; i < p->AmmoMagazie->childCount(); ++i)
      n += p->AmmoMagazie->GetChild(i)->gameObject().activeSelf();
    return n;
  }
  // Every live object of that name on one client (the copies of a projectile template).
  static std::vector<GameObject*> CopiesNamed(GameClient& c, const std::string& name) {
    std::vector<GameObject*> out;
    for (auto& go : c.engine->objects())
      if (go->live() && !go->destroyed() && go->name == name) out.push_back(go.get());
    return out;
  }

  // Joining waits on the connection's own timers, which run in real time: a lost handshake would
  // take longer than the frames a join may wait. On a poor link players join on a clean one, then
  // fight on the poor one.
  GameClient& Enter(const std::string& nick) {
    if (!poorLink_) return Join(nick, 1, "fight_arena");
    LinkShape clean = *poorLink_;
    clean.loss = clean.reorder = 0;
    proxy_->SetShape(clean, clean);
    GameClient& c = Join(nick, 1, "fight_arena");
    proxy_->SetShape(*poorLink_, *poorLink_);
    return c;
  }
  // From now on players fight through a link of that shape both ways.
  void UsePoorLink(LinkShape shape) {
    UseLink(shape, shape);
    poorLink_ = shape;
  }

  // Puts the owned fighter at x, standing, facing the given way; the others follow by the stream.
  void Place(GameClient& c, float x, bool faceRight) {
    PlayerController* p = c.Mine();
    On(c, [&] {
      p->transform().SetPosition({x, 0.9f, 0});
      c.engine->input().SetAxis("Horizontal", faceRight ? 1 : -1);
    });
    // A physics step does not run every frame: walk until the fighter has turned.
    EXPECT_TRUE(PumpUntil([&] { return p->facingRight == faceRight && p->Facing() == faceRight; }, 30));
    On(c, [&] { c.engine->input().SetAxis("Horizontal", 0); });
    EXPECT_TRUE(PumpUntil([&] { return p->m_Body->velocity().x == 0; }, 30));
    On(c, [&] { p->transform().SetPosition({x, 0.9f, 0}); });
  }
  // Until every client's copy of every fighter stands where its owner has it.
  ::testing::AssertionResult CopiesCaughtUp(float within = 0.05f) {
    std::string off;
    auto r = PumpUntil([&] {
      for (auto& owner : clients_)
        for (auto& other : clients_) {
          PlayerController* mine = owner->Mine();
          PlayerController* copy = other->FighterOf(owner->me());
          off = owner->net().nickName() + " on " + other->net().nickName();
          if (!mine || !copy) return false;
          Vec3 a = mine->transform().position(), b = copy->transform().position();
          off += ": " + std::to_string(a.x) + "," + std::to_string(a.y) + " vs " + std::to_string(b.x) + "," +
                 std::to_string(b.y);
          if (std::abs(a.x - b.x) > within || std::abs(a.y - b.y) > within) return false;
          if ((mine->transform().localScale().x > 0) != (copy->transform().localScale().x > 0)) return false;
        }
      return true;
    });
    if (!r) {
      r << "; " << off;
      for (auto& c : clients_) r << "\n" << c->net().nickName() << ": " << Logs(*c);
    }
    return r;
  }
  void Unlock(GameClient& c, int skill) {
    On(c, [&] {
      for (auto& m : PlayerData::Members())
        if (m.name == "b" + std::to_string(skill)) GameControl::control()->*m.flag = true;
    });
  }
  // One press of a virtual button on this client (down for one frame).
  void Press(GameClient& c, const std::string& button) {
    On(c, [&] { c.engine->input().SetButton(button, true); });
    Pump(1);
    On(c, [&] { c.engine->input().SetButton(button, false); });
  }
  // Fires a skill as soon as the owner's fire-rate gate is open again.
  void Fire(GameClient& c, int skill) {
    PlayerController* p = c.Mine();
    ASSERT_TRUE(PumpUntil([&] { return c.engine->time().time > p->NextFire; }, 600));
    Press(c, "F" + std::to_string(skill));
  }
  int Kills(GameClient& seenBy, GameClient& of) {
    return On(seenBy, [&] { return seenBy.manager()->GetKill(of.me()); });
  }
  int Deaths(GameClient& seenBy, GameClient& of) {
    return On(seenBy, [&] { return seenBy.manager()->GetDeath(of.me()); });
  }
  UIManager* Screen(GameClient& c) {
    return On(c, [&] { return UIManager::Instance(); });
  }
  // Presses the respawn button once it can be pressed.
  ::testing::AssertionResult RespawnWhenReady(GameClient& c) {
    UIManager* ui = Screen(c);
    auto ready = PumpUntil([&] { return ui->respawnButton->interactable; }, 60 * 12);
    if (!ready) return ready;
    On(c, [&] {
      // The player closes the advertisement of the death screen first.
      if (HouseAds* ads = Services::Of(*c.engine).houseAds()) ads->CloseOverlay();
      ui->respawnButton->Press();
    });
    return ::testing::AssertionSuccess();
  }
  // The attacker punches (skill 1, a hit box it holds) until the victim's owner sees it dead.
  ::testing::AssertionResult PunchUntilDead(GameClient& attacker, GameClient& victim, int maxBlows = 12) {
    PlayerController* v = victim.Mine();
    for (int blow = 0; blow < maxBlows && !v->isDead; ++blow) {
      Fire(attacker, 1);
      PumpUntil([&] { return v->isDead; }, 40);
    }
    if (v->isDead) return ::testing::AssertionSuccess();
    PlayerController* mine = attacker.Mine();
    PlayerController* copy = victim.FighterOf(attacker.me());
    return ::testing::AssertionFailure()
           << "still alive with health " << v->CurrentHealth << "; attacker at "
           << mine->transform().position().x << " scale " << mine->transform().localScale().x << " blows "
           << mine->TriggerCount("A1") << ", its copy at " << copy->transform().position().x << " scale "
           << copy->transform().localScale().x << " blows " << copy->TriggerCount("A1") << "; victim at "
           << v->transform().position().x;
  }

 private:
  std::optional<LinkShape> poorLink_;
};

}  // namespace bv::test
