#include "sequence/duel_quick_start.h"

#include "audio/audio_manager.h"
#include "lobby/lobby_ops.h"
#include "lobby/lobby_rules.h"
#include "progress/game_control.h"
#include "progress/pref_keys.h"
#include "sequence/player_consts.h"
#include "sequence/sequence_rules.h"

namespace bv {

std::string StartQuickDuel(Engine& engine, const DuelStartOptions& options) {
  if (options.room.empty()) return "a room name is needed (--duel --room NAME)";
  if (options.offline && !options.server.empty()) return "--server and --offline exclude each other";
  if (!engine.content().HasScene("Duel")) return "this build has no duel scene";
  EngineScope scope(engine);
  if (!GameControl::control()) engine.Instantiate("GameControl");
  if (!AudioManager::instance()) engine.Instantiate("AudioManager");
  GameObject& go = engine.CreateObject("DuelQuickStart");
  engine.DontDestroyOnLoad(&go);
  go.AddComponent<DuelQuickStart>().options = options;
  return "";
}

void DuelQuickStart::Start() {
  NetworkClient& n = net();
  std::string nick = options.nick;
  if (nick.empty()) nick = engine().prefs().GetString(kPrefPlayerName, "Player");
  n.SetNickName(nick);
  lobby::ApplyClientSettings(n);
  if (options.offline) {
    n.SetOfflineMode(true);
    return;
  }
  n.settings().server = options.server;
  if (!lobby::Connect(engine())) OnConnectedToMaster();
}

void DuelQuickStart::Update() {
  if (joined_ && engine().sceneName() == duelScene) engine().Destroy(&gameObject());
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

void DuelQuickStart::OnJoinRoomFailed(net::ErrorCode, const std::string& message) {
  GiveUp("cannot join the duel '" + options.room + "': " + message);
}

void DuelQuickStart::OnCreateRoomFailed(net::ErrorCode, const std::string& message) {
  GiveUp("cannot open the duel '" + options.room + "': " + message);
}

void DuelQuickStart::OnConnectionFailed(DisconnectCause cause) {
  GiveUp(std::string("no connection (") + DisconnectCauseName(cause) + ")");
}

void DuelQuickStart::GiveUp(const std::string& why) {
  engine().log().Write(LogLevel::Error, "duel quick start: " + why + "; going to the first screen");
  if (!engine().content().buildScenes().empty()) engine().LoadScene(0);
  engine().Destroy(&gameObject());
}

}  // namespace bv
