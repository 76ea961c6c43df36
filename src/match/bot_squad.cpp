/*
 * Decides how many bots a match gets and brings each one into the room with a driven fighter. An
 * order kept in the engine's statics takes precedence over the stored settings. Offline, each bot
 * goes from a room place to a fighter to a controller; online, the work is handed to a RoomBots
 * component on the match manager.
 */
#include "match/bot_squad.h"

#include <algorithm>

#include "match/game_manager.h"
#include "match/room_bots.h"
#include "match/scoreboard.h"
#include "platform/core/prefs.h"
#include "platform/net/client.h"
#include "player/player_controller.h"
#include "progress/game_control.h"
#include "progress/pref_keys.h"

namespace bv {

namespace {

struct BotOrderStatics {
  // Kept apart from 0, which is a real order for no bots and overrides the stored count.
  int count = -1;  // none ordered: the stored settings hold
  BotLevel level = BotLevel::Normal;
};

// AddMatchBots indexes this by bot number, so it needs at least kMaxBots entries.
constexpr const char* kBotNames[] = {"Rin", "Kai", "Mox", "Zed"};

}  // namespace

void OrderBots(Engine& engine, int count, BotLevel level) {
  auto& order = engine.Statics<BotOrderStatics>();
  // The clamp also keeps a negative request from being read as no order at all.
  order.count = std::clamp(count, 0, kMaxBots);
  order.level = level;
}

BotController* DriveBot(Engine& engine, PlayerRef bot, BotLevel level, Vec2 at) {
  NetworkClient& net = NetworkClient::Of(engine);
  // The counters are set before the fighter is created, so they are 0 even when creation fails and
  // null is returned.
  net.SetPlayerProperties(bot, {{kPlayerKills, NetValue(int32_t{0})}, {kPlayerDeath, NetValue(int32_t{0})}});
  GameObject* go = PlayerController::InstantiateDriven(engine, bot, {at.x, at.y, 0});
  if (!go) return nullptr;
  go->name = "Bot " + net.NickName(bot);
  auto* driver = &go->AddComponent<BotController>();
  driver->level = level;
  driver->skills = BotSkills(level);
  return driver;
}

BotController* AddBot(Engine& engine, const std::string& name, BotLevel level, Vec2 at) {
  PlayerRef player = NetworkClient::Of(engine).AddOfflinePlayer(name);
  if (!player) {
    engine.log().Write(LogLevel::Warning, "bots: no place in the room for " + name);
    return nullptr;
  }
  return DriveBot(engine, player, level, at);
}

std::string FreeBotName(Engine& engine) {
  NetworkClient& net = NetworkClient::Of(engine);
  auto taken = [&net](const std::string& name) {
    for (PlayerRef p : net.playerList())
      if (net.NickName(p) == name) return true;
    return false;
  };
  for (const char* name : kBotNames)
    if (!taken(name)) return name;
  // Numbering starts at Bot2 once the fixed names are used up. The loop ends because the room's
  // player list is finite, so some number is free.
  for (int i = 2;; ++i)
    if (std::string name = "Bot" + std::to_string(i); !taken(name)) return name;
}

std::vector<BotController*> AddMatchBots(Engine& engine) {
  std::vector<BotController*> out;
  NetworkClient& net = NetworkClient::Of(engine);
  if (!net.inRoom()) return out;
  const BotLevel stored =
      BotLevelNamed(engine.prefs().GetString(kPrefBotLevel, "normal")).value_or(BotLevel::Normal);
  if (!net.offlineMode()) {
    // The result stays empty online, since no bot is created here; without a match manager no
    // RoomBots is added either.
    if (GameManager* gm = GameManager::Instance()) {
      auto& room = gm->gameObject().AddComponent<RoomBots>();
      room.wanted = std::clamp(engine.prefs().GetInt(kPrefRoomBots, 0), 0, kMaxBots);
      room.level = stored;
    }
    return out;
  }
  auto& order = engine.Statics<BotOrderStatics>();
  int count = order.count;
  BotLevel level = order.level;
  if (count < 0) {
    count = std::clamp(engine.prefs().GetInt(kPrefOfflineBots, 0), 0, kMaxBots);
    level = stored;
  }
  GameManager* gm = GameManager::Instance();
  for (int i = 0; i < count; ++i) {
    // Each bot draws its own point, so two may get the same one; without a manager they start at
    // the origin.
    Vec2 at = gm ? gm->GetPlayerSpawnPoint() : Vec2{};
    // A bot that could not be added is skipped, so the result can be shorter than count.
    if (BotController* b = AddBot(engine, kBotNames[i], level, at)) out.push_back(b);
  }
  return out;
}

}  // namespace bv
