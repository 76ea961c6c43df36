#include "match/quick_start.h"

#include "audio/audio_manager.h"
#include "lobby/lobby_ops.h"
#include "lobby/lobby_rules.h"
#include "match/bot_squad.h"
#include "platform/net/link.h"
#include "platform/net/protocol.h"
#include "progress/game_control.h"

namespace bv {

std::string StartQuickMatch(Engine& engine, const QuickStartOptions& options) {
  if (options.level.empty() || !engine.content().HasScene(options.level))
    return "'" + options.level + "' is not a level of this build";
  if (options.room.empty()) return "a room name is needed (--room NAME)";
  if (options.offline && !options.server.empty()) return "--server and --offline exclude each other";
  // Refused here, so that a bad name or address fails the start instead of an empty scene.
  std::string room = lobby::RoomNameFor(options.level, options.room);
  if (std::string bad = net::Validate(net::EnterRoom{room, 0, 0}); !bad.empty())
    return "room name '" + room + "': " + bad;
  if (!net::Validate(net::Hello{net::kProtocolVersion, "x", options.nick}).empty())
    return "player name '" + options.nick + "' is not allowed";
  std::string host, err;
  uint16_t port = 0;
  if (!options.server.empty() && (!net::Link::ParseAddress(options.server, host, port, &err) || host.empty()))
    return "--server '" + options.server + "' is not HOST or HOST:PORT";
  if (options.bots > 0 && !options.offline) return "--bots needs --offline";
  if (options.bots > kMaxBots) return "--bots takes 0 to " + std::to_string(kMaxBots);
  auto botLevel = BotLevelNamed(options.botLevel);
  if (!botLevel) return "'" + options.botLevel + "' is not a bot level (easy, normal, hard)";
  EngineScope scope(engine);
  if (options.bots >= 0) OrderBots(engine, options.bots, *botLevel);
  // What the first scenes would have made: the progress record and the sound table.
  if (!GameControl::control()) engine.Instantiate("GameControl");
  if (!AudioManager::instance()) engine.Instantiate("AudioManager");
  GameObject& go = engine.CreateObject("QuickStart");
  engine.DontDestroyOnLoad(&go);
  go.AddComponent<QuickStart>().options = options;
  return "";
}

void QuickStart::Start() {
  Begin(options.nick, options.server, options.offline, /*storedServerWhenEmpty=*/true);
}

// The same room the lobby's create control makes for this level and typed name, so a quick-start
// player and one coming through the lobby meet.
void QuickStart::OnConnectedToMaster() {
  engine().log().Write(LogLevel::Info,
                       "quick start: joining room '" + lobby::RoomNameFor(options.level, options.room) + "'");
  lobby::JoinOrCreateLevelRoom(net(), options.level, options.room);
}

void QuickStart::OnJoinedRoom() {
  joined_ = true;
  NetworkClient& n = net();
  // The master picks the level; the others follow the room's scene.
  if (n.isMasterClient() || n.offlineMode()) n.LoadLevel(options.level);
}

}  // namespace bv
