// Players with the real fighter over the real server: each client's own fighter, its copies of the
// others' and the counters it sees.
#pragma once

#include "net_fixture.h"
#include "player/player_controller.h"

namespace bv::test {

class FighterNetTest : public NetMatchTest {
 protected:
  PlayerController* Mine(Client& c) {
    EngineScope scope(*c.engine);
    GameObject* go = PlayerController::LocalPlayerInstance();
    return go ? go->GetComponent<PlayerController>() : nullptr;
  }
  // This client's copy of the fighter that plays as `player`.
  PlayerController* CopyOf(Client& c, PlayerRef player) {
    for (auto* pc : c.engine->FindObjectsOfType<PlayerController>())
      if (pc->m_Player == player) return pc;
    return nullptr;
  }
  size_t Fighters(Client& c) { return c.engine->FindObjectsOfType<PlayerController>().size(); }
  int Counter(Client& c, PlayerRef p, const char* key) {
    const NetValue* v = c.net().PlayerProperty(p, key);
    const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? *i : -1;
  }
};

}  // namespace bv::test
