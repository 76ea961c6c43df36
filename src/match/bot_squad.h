// The bots of an offline match: how many and how skilled (asked for by the quick start, else the
// stored offline settings), and the match start that adds them, each as a player of the room
// with a fighter this client drives.
#pragma once

#include <string>
#include <vector>

#include "match/bot_controller.h"
#include "platform/core/engine.h"
#include "platform/net/value.h"

namespace bv {

inline constexpr int kMaxBots = 4;

// Asks the next offline match on this engine for count bots (clamped to 0..4).
void OrderBots(Engine& engine, int count, BotLevel level);

// Adds the bots ordered (or stored) to the offline room and the level. Online, the level gets a
// RoomBots that fills the room as its master wants (the stored room setting).
std::vector<BotController*> AddMatchBots(Engine& engine);

// One bot with the given name, at a spawn point of the level. Null when the room is full.
BotController* AddBot(Engine& engine, const std::string& name, BotLevel level, Vec2 at);

// The fighter of a bot already in the room, created and driven by this client, its counters at 0.
BotController* DriveBot(Engine& engine, PlayerRef bot, BotLevel level, Vec2 at);

// A bot name no player of the room has.
std::string FreeBotName(Engine& engine);

}  // namespace bv
