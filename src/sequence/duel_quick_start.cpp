/*
 * Validates the start options, then hands the work to a DuelQuickStart object that connects, joins
 * the named room and loads the duel scene from its network callbacks. An empty result from
 * StartQuickDuel therefore means only that the attempt has begun.
 */
#include "sequence/duel_quick_start.h"

#include "audio/audio_manager.h"
#include "lobby/lobby_ops.h"
#include "lobby/lobby_rules.h"
#include "progress/game_control.h"
#include "sequence/player_consts.h"
#include "sequence/sequence_rules.h"

namespace bv {

std::string StartQuickDuel(Engine& engine, const DuelStartOptions& options) {
  if (options.room.empty()) return "a room name is needed (--duel --room NAME)";
  if (options.offline && !options.server.empty()) return "--server and --offline exclude each other";
  if (!engine.content().HasScene("Duel")) return "this build has no duel scene";
  EngineScope scope(engine);
  // Each is created only if absent, so one that already exists is kept.
  if (!GameControl::control()) engine.Instantiate("GameControl");
  if (!AudioManager::instance()) engine.Instantiate("AudioManager");
  GameObject& go = engine.CreateObject("DuelQuickStart");
  // The object has to outlive scene changes, since its callbacks arrive in later frames.
  engine.DontDestroyOnLoad(&go);
  // Start hands these options to Begin, so they must be set before it runs.
  go.AddComponent<DuelQuickStart>().options = options;
  return "";
}

void DuelQuickStart::Start() {
  Begin(options.nick, options.server, options.offline, /*storedServerWhenEmpty=*/false);
}

void DuelQuickStart::OnConnectedToMaster() {
  std::string room = sequence::DuelRoomName(options.room);
  engine().log().Write(LogLevel::Info, "duel quick start: joining room '" + room + "'");
  net().JoinOrCreateRoom(room, {.maxPlayers = Assets::Scripts::Constants::PlayerConsts::PLAYER_NUMBER});
}

void DuelQuickStart::OnJoinedRoom() {
  joined_ = true;
  net().LoadLevel(duelScene);
}

}  // namespace bv
