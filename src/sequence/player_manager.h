// The duel token's game: waiting for the second player, the master's pick-up top-up, hiding after a
// wave, sending waves, the win check and the name label.
#pragma once

#include <string>

#include "platform/net/net_behaviour.h"

namespace bv {
class CircleCollider2D;
class SpriteRenderer;
class Text;
}  // namespace bv

namespace bv::Assets::Scripts {

class PlayerInfo;

class PlayerManager : public NetBehaviour {
  BV_BEHAVIOUR(PlayerManager)
 public:
  Ref<PlayerInfo> _player_info;
  Ref<Text> _Nickname;
  Ref<SpriteRenderer> m_sprite;
  bool game_started = false;  // stays true once set
  bool gameEnded = false;
  bool hidding = false;
  float hiddenTime = 0;
  float timeSinceLastAbilityUse = 0;
  float abilityCooldown = 3;

  static void Describe(Fields<PlayerManager>& f);

  void Awake() override;
  void Start() override;
  void Update() override;

  void CheckWin();
  void FadePlayers();
  Routine FadeTo(float aValue, float aTime);

  // The token whose completed stack ended the duel on this client (null while it goes on, or once
  // it left).
  GameObject* winner() const { return winner_.get(); }
  bool decided() const { return decided_; }
  bool wonHere() const { return decided_ && winnerMine_; }
  void Dump(DumpWriter& out) const override;

 private:
  bool Mine() const;
  int PlayersInRoom() const;
  GameObject* Panel(int child) const;
  void TopUpPickups();
  void SendWave();
  void ShowResult();

  bool decided_ = false;
  Ref<GameObject> winner_;
  std::string winnerName_;
  bool winnerMine_ = false;
  bool padWasHeld_ = false;
};

}  // namespace bv::Assets::Scripts
