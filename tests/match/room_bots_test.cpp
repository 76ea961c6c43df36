// Bots in an online room over the real server: the master fills its room with bots that its client
// drives, a late joiner sees them fight and takes one's place, they leave with the master, and a
// hostile member can neither add, remove nor drive them.
#include "match/room_bots.h"
#include "../support/raw_peer.h"
#include "fighter_net_fixture.h"
#include "match/scoreboard.h"
#include "platform/core/prefs.h"
#include "progress/pref_keys.h"

namespace bv::test {
namespace {

class RoomBotsTest : public FighterNetTest {
 protected:
  // Into Level1 in a room for `places` players; the master asks for `bots` bots.
  bool Join(Client& c, int places, int bots = 0) {
    NetworkClient& n = c.net();
    EngineScope scope(*c.engine);
    c.engine->prefs().SetInt(kPrefRoomBots, bots);
    c.engine->prefs().SetString(kPrefBotLevel, "hard");
    if (!n.ConnectUsingSettings("test")) return false;
    if (!RunUntil([&] { return n.state() == ClientState::ConnectedToMaster; })) return false;
    n.SetAutomaticallySyncScene(true);
    if (!n.JoinOrCreateRoom("Arena", {.maxPlayers = places})) return false;
    if (!RunUntil([&] { return n.inRoom(); })) return false;
    if (n.isMasterClient()) n.LoadLevel("Level1");
    return RunUntil([&] { return c.engine->sceneName() == "Level1" && Mine(c); });
  }
  // The bots' fighters this client sees (bots are players whose controller is someone else).
  std::vector<PlayerController*> BotFighters(Client& c) {
    std::vector<PlayerController*> out;
    for (auto* pc : c.engine->FindObjectsOfType<PlayerController>())
      if (c.net().IsBot(pc->m_Player)) out.push_back(pc);
    return out;
  }
  // Attack poses a copy went through: what the calls of its owner showed here.
  static int Attacks(const PlayerController& pc) {
    int n = 0;
    for (const char* t : {"A1", "A2", "A3", "F4", "A48", "A6"}) n += pc.TriggerCount(t);
    return n;
  }
  RoomBots* Squad(Client& c) { return c.engine->FindObjectOfType<RoomBots>(); }
  static int LogLines(Client& c, const std::string& fragment) {
    int n = 0;
    for (auto& l : c.engine->log().Captured()) n += l.text.find(fragment) != std::string::npos;
    return n;
  }
};

TEST_F(RoomBotsTest, MasterFillsTheRoomLateJoinerTakesABotsPlaceAndBotsLeaveWithTheMaster) {
  StartServer();
  pace = 3;
  Client& a = AddClient("ann", false);
  Client& b = AddClient("bob", false);
  ASSERT_TRUE(Join(a, 3, 2));
  const PlayerRef ann = a.net().localPlayer();
  ASSERT_TRUE(RunUntil([&] { return a.net().BotsOf(ann).size() == 2 && BotFighters(a).size() == 2; }));
  ASSERT_EQ(a.net().currentRoom()->playerCount, 3);
  for (PlayerController* bot : BotFighters(a)) {
    EXPECT_TRUE(bot->driven());
    EXPECT_EQ(a.net().ControllerOf(bot->m_Player), ann);
    EXPECT_EQ(Counter(a, bot->m_Player, kPlayerKills), 0);
  }

  // The room is full: bob takes the newest bot's place.
  ASSERT_TRUE(Join(b, 3));
  ASSERT_TRUE(RunUntil([&] {
    return a.net().BotsOf(ann).size() == 1 && b.net().playerList().size() == 3 &&
           BotFighters(a).size() == 1 && BotFighters(b).size() == 1 && Fighters(b) == 3;
  }));
  EXPECT_EQ(Squad(a)->fighters().size(), 1u);
  const PlayerRef bot = BotFighters(a)[0]->m_Player;
  EXPECT_EQ(b.net().ControllerOf(bot), ann);
  EXPECT_EQ(b.net().NickName(bot), a.net().NickName(bot));

  // Bob sees the bot fight: its copy goes through the attacks ann's client fires for it, and
  // someone gets hurt.
  PlayerController* seen = CopyOf(b, bot);
  ASSERT_TRUE(seen);
  EXPECT_FALSE(seen->driven());
  const int before = Attacks(*seen);
  auto hurt = [&] {
    int n = 0;
    for (auto* pc : b.engine->FindObjectsOfType<PlayerController>()) n += pc->TriggerCount("IsHurting");
    return n;
  };
  ASSERT_TRUE(RunUntil([&] { return Attacks(*seen) >= before + 3 && hurt() > 0; }, 60 * 60));
  EXPECT_EQ(LogLines(b, "naming player"), 0);
  // Neither player fights back: the bot's kills are counted, by ann's client, for everyone.
  ASSERT_TRUE(RunUntil([&] { return Counter(b, bot, kPlayerKills) >= 1; }, 60 * 60));
  EXPECT_EQ(Counter(a, bot, kPlayerKills), Counter(b, bot, kPlayerKills));

  // Ann leaves: her bot goes with her, and bob, master now, has the room to himself.
  a.net().LeaveRoom();
  ASSERT_TRUE(RunUntil([&] { return b.net().playerList().size() == 1 && Fighters(b) == 1; }));
  EXPECT_TRUE(b.net().isMasterClient());
  RunFrames(120);
  EXPECT_TRUE(BotFighters(b).empty());  // his own setting asks for none
}

TEST_F(RoomBotsTest, AHostileMemberCannotAddRemoveOrDriveAnothersBots) {
  StartServer();
  pace = 3;
  Client& a = AddClient("ann", false);
  ASSERT_TRUE(Join(a, 5, 1));
  const PlayerRef ann = a.net().localPlayer();
  ASSERT_TRUE(RunUntil([&] { return BotFighters(a).size() == 1; }));
  PlayerController* bot = BotFighters(a)[0];
  const PlayerRef botRef = bot->m_Player;

  RawPeer raw(serverAddress);
  ASSERT_TRUE(raw.WaitConnected());
  raw.Send(net::Hello{net::kProtocolVersion, "test", "mallory"}, net::EnterRoom{"Arena", 0, 1});
  ASSERT_TRUE(RunUntil([&] {
    raw.Poll(1);
    return raw.Find<net::RoomJoined>() != nullptr && a.net().playerList().size() == 3;
  }));
  const int32_t me = raw.Find<net::RoomJoined>()->actor;
  const uint32_t botView = bot->GetComponent<NetworkView>()->viewId();
  const uint32_t ownView = static_cast<uint32_t>(me) * net::kViewsPerActor + 1;
  raw.Send(net::AddBot{"Fake"}, net::RemoveBot{botRef.actor});
  // Fire as the bot through its fighter, stream its fighter, and play as the bot in a fighter of
  // its own.
  raw.Send(net::DefineName{1, "SpawnBullet5"}, net::DefineName{2, "Die"},
           net::Call{botView, 1, 0, {NetValue(botRef), NetValue(true)}}, net::Call{botView, 2, 0, {}},
           net::Spawn{ownView, "stickman", {0, 2, 0}, 0});
  raw.Send(net::Stream{botView, {NetValue(botRef), NetValue(int32_t{0})}});
  const Vec3 one{1, 1, 1};
  const std::vector<NetValue> fake = {NetValue(Vec3{0, 2, 0}), NetValue(one),        NetValue(botRef),
                                      NetValue(int32_t{5}),    NetValue(int32_t{5}), NetValue(one),
                                      NetValue(one),           NetValue(one)};
  for (int i = 0; i < 30; ++i) {
    raw.Send(net::Stream{ownView, fake});
    if (i == 20) raw.Send(net::Call{ownView, 1, 0, {NetValue(botRef), NetValue(true)}});
    RunFrames(2);
    raw.Poll(1);
  }
  // Nothing of it took: one bot, still ann's, its fighter firing and dying only for ann; mallory's
  // fighter plays as nobody but mallory.
  EXPECT_EQ(a.net().BotsOf(ann).size(), 1u);
  EXPECT_EQ(a.net().playerList().size(), 3u);
  EXPECT_EQ(BotFighters(a).size(), 1u);
  EXPECT_GE(LogLines(a, "dropped SpawnBullet5 from player " + std::to_string(me)), 1);
  EXPECT_GE(LogLines(a, "dropped Die from player " + std::to_string(me)), 1);
  EXPECT_GE(LogLines(a, "dropped SpawnBullet5 naming player " + std::to_string(botRef.actor)), 1);
  EXPECT_GE(LogLines(a, "stream naming player " + std::to_string(botRef.actor)), 1);
  for (auto* pc : a.engine->FindObjectsOfType<PlayerController>())
    if (pc->Owner().actor == me) {
      EXPECT_NE(pc->m_Player, botRef);
    }
  EXPECT_FALSE(raw.disconnected());
}

}  // namespace
}  // namespace bv::test
