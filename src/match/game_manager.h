// The match manager of a level scene: creates this player's fighter at a random spawn point, keeps
// the per-player counters "Kills" and "Death", draws the scoreboard and runs the leave sequence
// (save, remove this player's networked objects, leave the room, then "Levels"). One per scene.
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "platform/net/net_behaviour.h"
#include "platform/ui/graphics.h"

namespace bv {

class GameManager : public NetBehaviour {
  BV_BEHAVIOUR(GameManager)
 public:
  Ref<Transform> SpawnPointsParents;
  std::vector<Vec2> PlayerSpawnPositions;
  PlayerRef m_Player;
  Ref<Text> initxt;

  static void Describe(Fields<GameManager>& f);
  static GameManager* Instance();

  void Awake() override;
  void Start() override;
  void OnGUI() override;
  void OnApplicationQuit() override;
  void Dump(DumpWriter& out) const override;

  // A spawn point drawn uniformly; the origin (with a log line) in a level that has none.
  Vec2 GetPlayerSpawnPoint();
  void AddKill(PlayerRef player, int killToAdd);
  int GetKill(PlayerRef player) const;
  void AddDeath(PlayerRef player, int deathToAdd);
  int GetDeath(PlayerRef player) const;
  void LeaveRoom();

  void OnLeftRoom() override;
  void OnDisconnected(DisconnectCause cause) override;
  // Tells a player who joins while this player's fighter is dead that it is.
  void OnPlayerEnteredRoom(const NetPlayer& player) override;

 private:
  Routine ahaha();
  bool leaving_ = false;
};

// The scene the leave sequence ends in.
inline constexpr const char* kLeaveScene = "Levels";

// Shows the room's name and the score collected from pick-ups.
class showscore : public Behaviour {
  BV_BEHAVIOUR(showscore)
 public:
  Ref<Text> roomnama;
  Ref<Text> txtscore;
  static void Describe(Fields<showscore>& f);
  void Start() override;
  void Update() override;
};

}  // namespace bv
