// A hostile room member or host against the real server: each attack in the table, then two
// ordinary players still join, play and see each other.
#include <cmath>
#include <limits>

#include "net_fixture.h"

namespace bv::test {
namespace {

class HostileTest : public NetTest {
 protected:
  // Limits small enough to reach within a test. A silent peer has 0.4 seconds, 12 peers per
  // address is below the 16 silent connections, and 3 rooms in total is below the 8 allowed per
  // address, so the total is what stops the five fake hosts.
  static server::ServerConfig Config() {
    server::ServerConfig cfg;
    cfg.helloSeconds = 0.4;
    cfg.handshakeSeconds = 0.5;
    cfg.peersPerAddress = 12;
    cfg.maxRooms = 3;
    cfg.roomsPerAddress = 8;
    return cfg;
  }

  // A bare peer that said hello (and entered a room when one is named).
  std::unique_ptr<RawPeer> Attacker(const std::string& version = "1.0", const std::string& room = "",
                                    const std::string& nick = "mallory") {
    auto p = std::make_unique<RawPeer>(Address());
    EXPECT_TRUE(p->WaitConnected());
    p->Send(net::Hello{net::kProtocolVersion, version, nick});
    if (!room.empty()) p->Send(net::EnterRoom{room, 5, static_cast<uint8_t>(net::JoinMode::JoinOrCreate)});
    // Waits for RoomJoined when a room was named, otherwise for Welcome. Running out of polls is
    // no failure here, because some attacks expect to be refused; the caller checks what arrived.
    for (int i = 0; i < 200 && !(room.empty() ? p->Find<net::Welcome>() != nullptr
                                              : p->Find<net::RoomJoined>() != nullptr);
         ++i)
      p->Poll(5);
    return p;
  }
  // Returns 0 for a peer that never got into a room, so callers that build view ids from it need a
  // successful join first.
  static int32_t ActorOf(const RawPeer& p) {
    auto* j = p.Find<net::RoomJoined>();
    return j ? j->actor : 0;
  }
  bool DroppedSoon(RawPeer& p) {
    for (int i = 0; i < 200 && !p.disconnected(); ++i) p.Poll(5);
    return p.disconnected();
  }

  // Two fresh players meet in the room, each creates a fighter and each sees the other's.
  void PlayersStillPlay(const std::string& room) {
    Client& a = AddClient("ann");
    Client& b = AddClient("bo");
    ASSERT_TRUE(JoinRoom(a, room));
    ASSERT_TRUE(JoinRoom(b, room));
    int32_t ia = a.net().localPlayer().actor, ib = b.net().localPlayer().actor;
    ASSERT_NE(a.net().Instantiate("TestFighter", {1, 0, 0}), nullptr);
    ASSERT_NE(b.net().Instantiate("TestFighter", {-1, 0, 0}), nullptr);
    // Both directions are awaited, because the call below runs on b's copy of a's fighter and
    // needs that copy to exist.
    ASSERT_TRUE(PumpUntil([&] { return a.FighterOf(ib) && b.FighterOf(ia); }));
    a.FighterOf(ia)->view().Rpc("Count", RpcTarget::All, 7);
    ASSERT_TRUE(PumpUntil([&] {
      auto& calls = b.FighterOf(ia)->calls;
      return std::find(calls.begin(), calls.end(), "Count(7) from " + std::to_string(ia)) != calls.end();
    }));
  }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(HostileTest, EachAttackFailsAndPlayersStillPlay) {
  const struct {
    const char* what;
    std::function<void()> attack;
  } cases[] = {
      {"a fighter spawned at NaN",
       [this] {
         auto p = Attacker("1.0", "Play");
         // View ids come in blocks of kViewsPerActor, one block per actor, so actor 2 starts at 2
         // * kViewsPerActor. Using the peer's own block leaves the NaN position as the thing to
         // refuse.
         uint32_t view = static_cast<uint32_t>(ActorOf(*p)) * net::kViewsPerActor + 1;
         p->Send(net::Spawn{view, "TestFighter", {kNaN, 0, 0}, 0});
         EXPECT_TRUE(DroppedSoon(*p));
       }},
      {"connections that never say hello",
       [this] {
         std::vector<std::unique_ptr<RawPeer>> silent;
         // Sixteen is more than the twelve peers one address may hold, so the per-address limit
         // and the hello timeout both come into play. All have to go, whichever of the two ends
         // them.
         for (int i = 0; i < 16; ++i) silent.push_back(std::make_unique<RawPeer>(Address()));
         for (int round = 0; round < 400; ++round) {
           bool allGone = true;
           for (auto& s : silent) {
             s->Poll(1);
             allGone = allGone && s->disconnected();
           }
           if (allGone) break;
         }
         for (auto& s : silent) EXPECT_TRUE(s->disconnected());
       }},
      {"rooms under a made-up game version",
       [this] {
         std::vector<std::unique_ptr<RawPeer>> hosts;
         for (int i = 0; i < 5; ++i) hosts.push_back(Attacker("9.9-fake", "Fake" + std::to_string(i)));
         int inRooms = 0;
         for (auto& h : hosts) inRooms += h->Find<net::RoomJoined>() != nullptr;
         // Five hosts ask for a room each and three get one, which fills the limit. The players
         // below must still be able to open theirs while these hosts stay connected.
         EXPECT_EQ(inRooms, Config().maxRooms);
         // They stay while the players play.
         PlayersStillPlay("Play");
       }},
      {"kills of another player written down",
       [this] {
         Client& victim = AddClient("vic");
         ASSERT_TRUE(JoinRoom(victim, "Play"));
         auto p = Attacker("1.0", "Play");
         int32_t v = victim.net().localPlayer().actor;
         p->Send(net::SetProps{v, {{"Kills", NetValue(-1017944)}}});
         p->Send(net::SetProps{v, {{"Death", NetValue(1)}}});
         // Gives the server time to handle both messages, since the null checks below would also
         // pass if nothing had arrived yet. Null means the property was never set.
         Settle();
         EXPECT_EQ(victim.net().PlayerProperty(PlayerRef(v), "Kills"), nullptr);
         EXPECT_EQ(victim.net().PlayerProperty(PlayerRef(v), "Death"), nullptr);
         // A kill credit, one more than it was, is what the game itself sends.
         p->Send(net::SetProps{v, {{"Kills", NetValue(1)}}});
         ASSERT_TRUE(PumpUntil([&] { return victim.net().PlayerProperty(PlayerRef(v), "Kills"); }));
         EXPECT_EQ(*victim.net().PlayerProperty(PlayerRef(v), "Kills"), NetValue(1));
       }},
      {"large calls just under the message rate",
       [this] {
         auto p = Attacker("1.0", "Play");
         uint32_t view = static_cast<uint32_t>(ActorOf(*p)) * net::kViewsPerActor + 1;
         // Binds id 1 to the name, and the calls below refer to it by that number.
         p->Send(net::DefineName{1, "Count"});
         std::string kilobyte(1000, 'x');
         // 7 messages a datagram, far under 2000 messages a second, but 200 KB at once.
         for (int i = 0; i < 30 && !p->disconnected(); ++i) {
           p->Send(net::Call{view, 1, 0, {NetValue(kilobyte)}}, net::Call{view, 1, 0, {NetValue(kilobyte)}},
                   net::Call{view, 1, 0, {NetValue(kilobyte)}}, net::Call{view, 1, 0, {NetValue(kilobyte)}},
                   net::Call{view, 1, 0, {NetValue(kilobyte)}}, net::Call{view, 1, 0, {NetValue(kilobyte)}},
                   net::Call{view, 1, 0, {NetValue(kilobyte)}});
           p->Poll(0);
         }
         EXPECT_TRUE(DroppedSoon(*p));
       }},
      {"a nick that is not UTF-8",
       [this] {
         // The bytes C0 and FF never occur in valid UTF-8. Attacker polls in vain for a Welcome
         // and still returns the peer, so the refusal can be checked here.
         auto p = Attacker("1.0", "", "\xc0\xaf\xff");
         EXPECT_EQ(p->Find<net::Welcome>(), nullptr);
         EXPECT_TRUE(DroppedSoon(*p));
       }},
      {"a right-to-left override in a nick",
       [this] {
         // These three bytes are valid UTF-8 for U+202E, so the nick must be refused for the
         // character itself and not for its encoding.
         auto p = Attacker("1.0", "",
                           "evil\xe2\x80\xae"
                           "lanif");
         EXPECT_EQ(p->Find<net::Welcome>(), nullptr);
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartServer(Config());
    c.attack();
    PlayersStillPlay("Play");
    // Called by hand so that the next case starts with a new server and no leftover peers or
    // rooms. The test framework calls it once more after the last case, so it must bear being run
    // twice.
    TearDown();
  }
}

TEST_F(HostileTest, APeerThatGoesAwaySaysGoodbyeAndLeavesNoGhost) {
  StartServer();
  Client& a = AddClient("ann");
  ASSERT_TRUE(JoinRoom(a, "Play"));
  auto p = Attacker("1.0", "Play");
  int32_t actor = ActorOf(*p);
  // The player must be seen first, or the check for its absence would pass before it ever showed
  // up.
  ASSERT_TRUE(PumpUntil([&] { return a.net().FindPlayer(PlayerRef(actor)) != nullptr; }));
  p.reset();
  // Far fewer frames than the seconds a silent peer takes to time out.
  EXPECT_TRUE(PumpUntil([&] { return a.net().FindPlayer(PlayerRef(actor)) == nullptr; }, 120));
}

}  // namespace
}  // namespace bv::test
