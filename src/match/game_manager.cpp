/*
 * Carries a level's match from its start to the return to the level list. Start gathers the spawn
 * points, creates the local fighter, zeroes its counters and adds the bots. Kills and deaths live
 * in the network client as player properties, which the scoreboard and the dump read back. Leaving
 * saves progress and gives up the room; the room callback then loads the next scene, while a
 * delayed routine disconnects.
 */
#include "match/game_manager.h"

#include "match/bot_squad.h"
#include "match/scoreboard.h"
#include "platform/core/dump.h"
#include "player/player_controller.h"
#include "progress/game_control.h"

namespace bv {
namespace {

struct GameManagerStatics {
  Ref<GameManager> instance;
};

// Empty when the property is unset or holds another type than int32_t, which lets the scoreboard
// tell an unset counter from 0. Writers must therefore store exactly int32_t.
std::optional<int> IntProperty(const NetworkClient& net, PlayerRef p, const char* key) {
  const NetValue* v = net.PlayerProperty(p, key);
  const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
  return i ? std::optional<int>(*i) : std::nullopt;
}

}  // namespace

void GameManager::Describe(Fields<GameManager>& f) {
  f.Field("SpawnPointsParents", &GameManager::SpawnPointsParents)
      .Field("initxt", &GameManager::initxt)
      .Method("LeaveRoom", &GameManager::LeaveRoom);
}

GameManager* GameManager::Instance() {
  Engine* e = Engine::TryCurrent();
  return e ? e->Statics<GameManagerStatics>().instance.get() : nullptr;
}

void GameManager::Awake() {
  auto& slot = engine().Statics<GameManagerStatics>().instance;
  // The first manager keeps the slot; a later one removes only its own component, not its game
  // object.
  if (slot && slot.get() != this) {
    engine().Destroy(this);
    return;
  }
  slot = this;
}

void GameManager::Start() {
  NetworkClient& n = net();
  n.SetAutomaticallySyncScene(true);
  if (GameControl* progress = GameControl::control()) progress->Load();
  m_Player = n.localPlayer();
  // The list has to be filled before the fighter is created and the bots are added, as both draw
  // their positions from it.
  PlayerSpawnPositions.clear();
  if (SpawnPointsParents)
    for (Transform* child : SpawnPointsParents->children())
      PlayerSpawnPositions.push_back(child->position().xy());
  n.Instantiate("stickman", Vec3(GetPlayerSpawnPoint()), 0, 0);
  n.SetPlayerProperties(m_Player,
                        {{kPlayerKills, NetValue(int32_t{0})}, {kPlayerDeath, NetValue(int32_t{0})}});
  AddMatchBots(engine());
}

Vec2 GameManager::GetPlayerSpawnPoint() {
  if (PlayerSpawnPositions.empty()) {
    engine().log().Write(LogLevel::Error, "GameManager: the level has no spawn points");
    return {};
  }
  return PlayerSpawnPositions[static_cast<size_t>(
      engine().random().Range(0, static_cast<int>(PlayerSpawnPositions.size())))];
}

int GameManager::GetKill(PlayerRef player) const {
  return IntProperty(net(), player, kPlayerKills).value_or(0);
}
int GameManager::GetDeath(PlayerRef player) const {
  return IntProperty(net(), player, kPlayerDeath).value_or(0);
}

// Reads the current count and writes back the sum. An unset counter counts as 0, so the first kill
// stores 1.
void GameManager::AddKill(PlayerRef player, int killToAdd) {
  net().SetPlayerProperties(player, {{kPlayerKills, NetValue(int32_t{GetKill(player) + killToAdd})}});
}

void GameManager::AddDeath(PlayerRef player, int deathToAdd) {
  net().SetPlayerProperties(player, {{kPlayerDeath, NetValue(int32_t{GetDeath(player) + deathToAdd})}});
}

void GameManager::OnGUI() {
  const NetworkClient& n = net();
  std::vector<ScoreRow> rows;
  for (PlayerRef p : n.playerList())
    rows.push_back({n.NickName(p), IntProperty(n, p, kPlayerKills), IntProperty(n, p, kPlayerDeath)});
  // With no players listed the text keeps what it last showed.
  if (rows.empty() || !initxt) return;
  initxt->text = ScoreboardText(rows);
}

// Also runs on quitting and on a disconnect, so it may be called with no room; saving and the
// delayed disconnect happen either way.
void GameManager::LeaveRoom() {
  if (GameControl* progress = GameControl::control()) progress->Save();
  NetworkClient& n = net();
  if (n.inRoom()) {
    // The fighter and other objects of this player are removed while still in the room, since
    // leaving ends the link to the others who hold copies of them.
    n.DestroyPlayerObjects(n.localPlayer());
    n.LeaveRoom(true);
  }
  // A repeated call restarts the five-second wait instead of leaving two routines running.
  StopRoutine("ahaha");
  StartRoutine(ahaha(), "ahaha");
}

Routine GameManager::ahaha() {
  co_await WaitForSeconds{5};
  net().Disconnect();
}

void GameManager::OnLeftRoom() { net().LoadLevel(kLeaveScene); }

void GameManager::OnDisconnected(DisconnectCause) { LeaveRoom(); }

void GameManager::OnPlayerEnteredRoom(const NetPlayer&) {
  // "DoRespawn" is replayed to a late joiner but "Die" is not: without this the newcomer would see
  // a dead fighter standing, and could kill it again. Everyone else's copy is dead already.
  GameObject* go = PlayerController::LocalPlayerInstance();
  PlayerController* fighter = go ? go->GetComponent<PlayerController>() : nullptr;
  if (fighter && fighter->isDead) fighter->Send("Die", RpcTarget::All);
}

void GameManager::OnApplicationQuit() { LeaveRoom(); }

void GameManager::Dump(DumpWriter& out) const {
  const NetworkClient& n = net();
  nlohmann::json players = nlohmann::json::array();
  for (PlayerRef p : n.playerList()) {
    nlohmann::json row = {{"nick", n.NickName(p)}};
    // A counter that is unset is left out of the row instead of being written as 0.
    if (auto k = IntProperty(n, p, kPlayerKills)) row[kPlayerKills] = *k;
    if (auto d = IntProperty(n, p, kPlayerDeath)) row[kPlayerDeath] = *d;
    players.push_back(row);
  }
  out.Set("players", players).Set("scoreboard", initxt ? initxt->text : std::string());
}

void showscore::Describe(Fields<showscore>& f) {
  f.Field("roomnama", &showscore::roomnama).Field("txtscore", &showscore::txtscore);
}

void showscore::Start() {
  const RoomInfo* room = NetworkClient::Of(engine()).currentRoom();
  // Outside a room the label is cleared, so no placeholder text stays in it.
  if (roomnama) roomnama->text = room ? room->name : std::string();
}

void showscore::Update() {
  if (GameControl* progress = GameControl::control(); progress && txtscore)
    txtscore->text = std::to_string(progress->currentScore);
}

}  // namespace bv
