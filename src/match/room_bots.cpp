/*
 * Fills the room with bots from the master's client, one request at a time. Update first gives a
 * fighter to each of its bots that lacks one, then asks for another bot while it has fewer than
 * wanted and a place is free. fighters_ maps actor numbers to fighters; askedAt_ is the time of
 * the open request, or -1.
 */
#include "match/room_bots.h"

#include "match/bot_squad.h"
#include "match/game_manager.h"
#include "platform/net/client.h"

namespace bv {

void RoomBots::Update() {
  NetworkClient& n = net();
  if (!n.online() || !n.isMasterClient()) return;
  const PlayerRef me = n.localPlayer();
  const std::vector<PlayerRef> mine = n.BotsOf(me);
  // A missing entry and an empty reference both count as no fighter, so a bot whose fighter was
  // destroyed gets a new one.
  for (PlayerRef b : mine)
    if (auto it = fighters_.find(b.actor); it == fighters_.end() || !it->second) Drive(b);
  const RoomInfo* room = n.currentRoom();
  const bool placeLeft = room && room->playerCount < room->maxPlayers;
  const double t = engine().time().time;
  if (static_cast<int>(mine.size()) >= wanted || !placeLeft) return;
  // With askEvery at 1, a request made at 10.0 holds back the next until 11.0, unless the bot
  // enters first and resets askedAt_ to -1.
  if (askedAt_ >= 0 && t - askedAt_ < askEvery) return;
  if (n.AddBot(FreeBotName(engine()))) askedAt_ = t;
}

void RoomBots::OnPlayerEnteredRoom(const NetPlayer& player) {
  if (player.controller && player.controller == net().localPlayer()) askedAt_ = -1;
}

void RoomBots::OnPlayerLeftRoom(const NetPlayer& player) {
  auto it = fighters_.find(player.ref.actor);
  if (it == fighters_.end()) return;
  if (GameObject* go = it->second.get()) net().Destroy(*go);
  fighters_.erase(it);
}

void RoomBots::OnDestroy() { fighters_.clear(); }

void RoomBots::Drive(PlayerRef bot) {
  GameManager* gm = GameManager::Instance();
  const Vec2 at = gm ? gm->GetPlayerSpawnPoint() : Vec2{};
  if (BotController* b = DriveBot(engine(), bot, level, at)) fighters_[bot.actor] = &b->gameObject();
}

}  // namespace bv
