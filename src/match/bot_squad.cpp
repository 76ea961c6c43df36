#include "match/bot_squad.h"

#include <algorithm>

#include "match/game_manager.h"
#include "match/scoreboard.h"
#include "platform/core/prefs.h"
#include "platform/net/client.h"
#include "player/player_controller.h"
#include "progress/game_control.h"
#include "progress/pref_keys.h"

namespace bv {

namespace {

struct BotOrderStatics {
  int count = -1;  // none ordered: the stored settings hold
  BotLevel level = BotLevel::Normal;
};

constexpr const char* kBotNames[] = {"Rin", "Kai", "Mox", "Zed"};

}  // namespace

void OrderBots(Engine& engine, int count, BotLevel level) {
  auto& order = engine.Statics<BotOrderStatics>();
  order.count = std::clamp(count, 0, kMaxBots);
  order.level = level;
}

BotController* AddBot(Engine& engine, const std::string& name, BotLevel level, Vec2 at) {
  NetworkClient& net = NetworkClient::Of(engine);
  PlayerRef player = net.AddOfflinePlayer(name);
  if (!player) {
    engine.log().Write(LogLevel::Warning, "bots: no place in the room for " + name);
    return nullptr;
  }
  net.SetPlayerProperties(player,
                          {{kPlayerKills, NetValue(int32_t{0})}, {kPlayerDeath, NetValue(int32_t{0})}});
  GameObject* go = PlayerController::InstantiateDriven(engine, player, {at.x, at.y, 0});
  if (!go) return nullptr;
  go->name = "Bot " + name;
  auto* bot = &go->AddComponent<BotController>();
  bot->level = level;
  bot->skills = BotSkills(level);
  return bot;
}

std::vector<BotController*> AddMatchBots(Engine& engine) {
  std::vector<BotController*> out;
  NetworkClient& net = NetworkClient::Of(engine);
  if (!net.offlineMode() || !net.inRoom()) return out;
  auto& order = engine.Statics<BotOrderStatics>();
  int count = order.count;
  BotLevel level = order.level;
  if (count < 0) {
    count = std::clamp(engine.prefs().GetInt(kPrefOfflineBots, 0), 0, kMaxBots);
    level = BotLevelNamed(engine.prefs().GetString(kPrefBotLevel, "normal")).value_or(BotLevel::Normal);
  }
  GameManager* gm = GameManager::Instance();
  for (int i = 0; i < count; ++i) {
    Vec2 at = gm ? gm->GetPlayerSpawnPoint() : Vec2{};
    if (BotController* b = AddBot(engine, kBotNames[i], level, at)) out.push_back(b);
  }
  return out;
}

}  // namespace bv
