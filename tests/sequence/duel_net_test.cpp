/*
 * Plays duels between clients that each run their own engine and meet over a loopback room server.
 * TwoPlayerDuel brings Ann and then Bob into the same room and waits until both see both tokens
 * and names; its tests then change a token in its owner's engine and wait for the streamed copy in
 * the other engine to follow. RunUntil and RunFrames step the clients together, and Play does the
 * same while keeping random pick-ups away from the tokens. The last test uses one client offline,
 * with no second player.
 */
#include "duel_fixture.h"
#include "sequence/duel_quick_start.h"
#include "sequence/sequence_rules.h"

namespace bv::test {
namespace {

class TwoPlayerDuel : public DuelNetTest {
 protected:
  void SetUp() override {
    DuelNetTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the code below would go on with a null server.
    if (HasFatalFailure()) return;
    Client& a = AddClient("Ann");
    // An empty string means the options were accepted, otherwise it is the error text. Ann goes in
    // first and alone, which makes her the master client that later tests count on.
    ASSERT_EQ(StartQuickDuel(*a.engine, {"t", "Ann", server->address(), false}), "");
    ASSERT_TRUE(RunUntil([&] { return a.engine->sceneName() == "Duel" && OwnToken(a); })) << LogText(a);
    RunFrames(3);
    // The panel's children are addressed by index: 0 is the win text, 1 the lose text and 2 the
    // waiting text.
    ASSERT_TRUE(PanelChild(*a.engine, 2)->activeSelf()) << "alone, Ann waits";
    EXPECT_EQ(PanelText(*a.engine, 2), "Waiting for 2 Players...");

    Client& b = AddClient("Bob");
    ASSERT_EQ(StartQuickDuel(*b.engine, {"t", "Bob", server->address(), false}), "");
    // Waiting for the names as well as the tokens means a test starts with both records already
    // exchanged at least once. The null checks come first, since Info passes a null token on as
    // null.
    ASSERT_TRUE(RunUntil([&] {
      return b.engine->sceneName() == "Duel" && OwnToken(a) && OtherToken(a) && OwnToken(b) &&
             OtherToken(b) && Info(OtherToken(a))->_player_name == "Bob" &&
             Info(OtherToken(b))->_player_name == "Ann";
    })) << LogText(b);
    RunFrames(2);
  }

  static PlayerInfo* Info(GameObject* t) { return t ? t->GetComponent<PlayerInfo>() : nullptr; }
  static PlayerManager* Manager(GameObject* t) { return t ? t->GetComponent<PlayerManager>() : nullptr; }
  Client& A() { return clients[0]; }
  Client& B() { return clients[1]; }

  // Keeps the master's random pick-ups off the tokens, so only what a test does changes a stack.
  void ParkPickups() {
    // Goes through the engines of both clients, because a pick-up also exists as a copy in the
    // other client's arena and could be touched there.
    for (auto& c : clients)
      for (const char* tag : {"ResourceA", "ResourceT", "ResourceG", "ResourceC"})
        for (GameObject* p : c.engine->FindGameObjectsWithTag(tag)) p->transform().SetPosition({-15, -12, 0});
  }
  ::testing::AssertionResult Play(const std::function<bool()>& done, int maxFrames = 3000) {
    // Parking sits inside the condition so that it is repeated with every check. Done once before
    // the wait, it would miss the pick-ups that the master makes while the wait runs.
    return RunUntil(
        [&] {
          ParkPickups();
          return done();
        },
        maxFrames);
  }
  // The owner sets its token's record; the stream carries it to the other client.
  void SetOwnRecord(Client& c, const std::string& sequence, const std::string& stack,
                    const std::string& letter) {
    // Changes the owner's engine and nothing else, so the other client still holds the old record
    // on return. Callers that depend on the copy wait for it with Play first.
    EngineScope scope(*c.engine);
    PlayerInfo* info = Info(OwnToken(c));
    info->Sequence = sequence;
    info->Stack = stack;
    info->CurrentState = letter;
    info->SetupSequence();
    info->UpdateStack();
  }
  // Puts the two tokens side by side, just apart (each owner moves its own; the tokens bump, so
  // they may end a little off), and waits for the copies to follow the owners.
  void MeetAt(Vec3 at) {
    // The spots are 2.5 apart, and the wait below accepts up to 3.5, which leaves one unit for the
    // bump between the tokens.
    const Vec3 spots[] = {at, at + Vec3{2.5f, 0, 0}};
    for (int i = 0; i < 2; ++i) {
      GameObject* t = OwnToken(clients[static_cast<size_t>(i)]);
      t->transform().SetPosition(spots[i]);
      // Speed left over from before the move would carry the token away from its spot while the
      // copies catch up.
      t->GetComponent<Rigidbody2D>()->SetVelocity({0, 0});
    }
    // An ASSERT in a helper ends the helper but not the test, so callers wrap MeetAt in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(Play([&] {
      Vec3 a = OwnToken(A())->transform().position(), b = OwnToken(B())->transform().position();
      return Vec3::Distance(OtherToken(B())->transform().position(), a) < 0.05f &&
             Vec3::Distance(OtherToken(A())->transform().position(), b) < 0.05f &&
             Vec3::Distance(a, b) < 3.5f;
    })) <<
        [&] {
          // Runs only if the wait fails, and lists where each client sees the tokens, its own and
          // its copy, so that a lagging copy can be told from a token that was pushed away.
          std::string s;
          for (auto& c : clients)
            for (GameObject* t : c.engine->FindGameObjectsWithTag("Player")) {
              Vec3 p = t->transform().position();
              s += c.nick + (t->GetComponent<NetworkView>()->isMine() ? " own " : " copy ") +
                   std::to_string(p.x) + "," + std::to_string(p.y) + "\n";
            }
          return s;
        }();
  }
  void SendWave(Client& c) {
    // Four seconds is past the wave's cooldown of three, so the key press below takes effect at
    // once. The key is down for a single round and then released, ready for a later press.
    Manager(OwnToken(c))->timeSinceLastAbilityUse = 4;
    c.engine->input().SetKey("Space", true);
    RunFrames(1);
    c.engine->input().SetKey("Space", false);
  }
};

TEST_F(TwoPlayerDuel, SecondPlayerStartsTheDuelOnBothClientsWithTheOwnersRecords) {
  for (Client* c : {&A(), &B()}) {
    SCOPED_TRACE(c->nick);
    EXPECT_FALSE(PanelChild(*c->engine, 2)->activeSelf()) << "the waiting text is gone";
    EXPECT_TRUE(Manager(OwnToken(*c))->game_started);
    EXPECT_TRUE(Manager(OtherToken(*c))->game_started);
  }
  // The sequences are random, so they are compared between the engines rather than with fixed
  // text.
  ASSERT_TRUE(RunUntil([&] {
    return Info(OtherToken(B()))->Sequence == Info(OwnToken(A()))->Sequence &&
           Info(OtherToken(A()))->Sequence == Info(OwnToken(B()))->Sequence;
  }));
  EXPECT_EQ(ShownLetters(*OtherToken(B()), 0), Info(OwnToken(A()))->Sequence)
      << "the copy shows the owner's row";
  // The master keeps every letter at least twice on the arena or on a token.
  ASSERT_TRUE(RunUntil([&] {
    for (Client* c : {&A(), &B()})
      for (const char* l : {"A", "T", "G", "C"}) {
        int n = CountTagged(*c->engine, sequence::ResourceTagOf(l));
        // A letter shown by a token counts like a pick-up: one token showing A and one ResourceA
        // on the arena make 2, which is enough. The condition must hold for the four letters in
        // both engines in the same round.
        for (GameObject* t : c->engine->FindGameObjectsWithTag("Player")) n += Info(t)->CurrentState == l;
        if (n < 2) return false;
      }
    return true;
  }));
}

TEST_F(TwoPlayerDuel, CompletingTheSequenceWinsForOneAndLosesForTheOther) {
  // Ann is one letter short: AAAA plus the A given below makes AAAAA. Her current letter is T, so
  // the winning A comes from ReceiveState and not from the record set here.
  SetOwnRecord(A(), "AAAAA", "AAAA", "T");
  // Bob's copy has the unfinished stack before the last letter is given, so his lose panel is a
  // reaction to the completed one.
  ASSERT_TRUE(Play([&] { return Info(OtherToken(B()))->Stack == "AAAA"; }));
  {
    EngineScope scope(*A().engine);
    Info(OwnToken(A()))->ReceiveState("A");
  }
  ASSERT_TRUE(Play(
      [&] { return PanelChild(*A().engine, 0)->activeSelf() && PanelChild(*B().engine, 1)->activeSelf(); }));
  EXPECT_EQ(PanelText(*A().engine, 0), "You Win!");
  EXPECT_EQ(PanelText(*B().engine, 1), "You Lost! \n Player Ann won.");
  EXPECT_FALSE(PanelChild(*A().engine, 1)->activeSelf());
  EXPECT_FALSE(PanelChild(*B().engine, 0)->activeSelf());
  EXPECT_TRUE(B().engine->log().Contains("You Lose!!!", LogLevel::Info));

  // Waves go on after the end: Bob's stack completing later makes no second winner.
  SetOwnRecord(B(), "CCCCC", "CCCCC", "C");
  // Bob's full stack must have reached Ann's engine before the checks mean anything. The five
  // rounds after it give both clients time to react, had they been going to.
  ASSERT_TRUE(Play([&] { return Info(OtherToken(A()))->Stack == "CCCCC"; }));
  RunFrames(5);
  EXPECT_TRUE(PanelChild(*A().engine, 0)->activeSelf());
  EXPECT_FALSE(PanelChild(*A().engine, 1)->activeSelf()) << "Ann's win stands";
  EXPECT_FALSE(PanelChild(*B().engine, 0)->activeSelf()) << "Bob is not told he won as well";
  EXPECT_TRUE(PanelChild(*B().engine, 1)->activeSelf());
}

TEST_F(TwoPlayerDuel, StalledClientLearnsTheResultWhenItCatchesUp) {
  // Bob's game stands still (a long hitch) while Ann completes her sequence.
  SetOwnRecord(A(), "GGTCA", "GGTC", "C");
  // Steps Ann's engine alone for 120 frames, two seconds of game time. She gets the last letter
  // after the eleventh of them, which leaves 109 frames for her win to be decided and sent while
  // Bob's engine runs no frame at all.
  for (int i = 0; i < 120; ++i) {
    A().engine->Frame(1.0f / 60);
    if (i == 10) {
      EngineScope scope(*A().engine);
      Info(OwnToken(A()))->ReceiveState("A");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(PanelChild(*A().engine, 0)->activeSelf());
  // Bob's panel cannot have changed yet, as his engine has not been stepped. RunUntil then steps
  // both clients, and the result must still reach him.
  EXPECT_FALSE(PanelChild(*B().engine, 1)->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return PanelChild(*B().engine, 1)->activeSelf(); }));
  EXPECT_EQ(PanelText(*B().engine, 1), "You Lost! \n Player Ann won.");
  EXPECT_FALSE(PanelChild(*B().engine, 0)->activeSelf());
}

TEST_F(TwoPlayerDuel, WaveForcesItsLetterOnTheOpponentButNotOnItsSender) {
  ASSERT_NO_FATAL_FAILURE(MeetAt({4, 3, 0}));
  // The records are chosen so that wrong hits show. Ann's wave carries her letter T while her
  // stack needs an A, so a hit on herself would empty it. Bob's T needs one more T; after TT his
  // sequence asks for A, so a second hit by the same wave would empty his stack as well.
  SetOwnRecord(A(), "AAAAA", "A", "T");
  SetOwnRecord(B(), "TTAAA", "T", "G");
  ASSERT_TRUE(Play(
      [&] { return Info(OtherToken(B()))->CurrentState == "T" && Info(OtherToken(A()))->Stack == "T"; }));
  // Earlier sounds are counted before the wave is sent, because the check at the end looks for
  // growth and not for a fixed number.
  int sounds = static_cast<HeadlessAudio&>(AudioOf(*B().engine)).plays().size();
  SendWave(A());
  int wavesSeen = 0;
  ASSERT_TRUE(Play(
      [&] {
        // Keeps the highest count seen, since the wave is short-lived and may be gone by the time
        // the wait ends. It is used in the failure message.
        wavesSeen = std::max(wavesSeen, CountTagged(*B().engine, "WaveT"));
        return Info(OwnToken(B()))->Stack == "TT";
      },
      600))
      << "a T wave gives Bob the T he needs; waves seen " << wavesSeen << ", Bob's "
      << Info(OwnToken(B()))->CurrentState << "/" << Info(OwnToken(B()))->Stack << "/"
      << Info(OwnToken(B()))->Sequence << ", Ann " << Info(OwnToken(A()))->CurrentState << "\n"
      << LogText(B());
  EXPECT_EQ(Info(OwnToken(B()))->CurrentState, "T");
  // Bob's copy of Ann's token fades out while she hides.
  ASSERT_TRUE(Play([&] { return OtherToken(B())->GetComponent<SpriteRenderer>()->color.a < 0.2f; }, 120));
  // Lets the duel run on after the hit, so that a late second hit or a hit on the sender would
  // have changed the stacks checked below.
  RunFrames(100);
  EXPECT_EQ(Info(OwnToken(A()))->Stack, "A") << "the wave never touches its sender";
  EXPECT_EQ(Info(OwnToken(B()))->Stack, "TT") << "one wave gives its letter once";
  EXPECT_GT(static_cast<HeadlessAudio&>(AudioOf(*B().engine)).plays().size(), static_cast<size_t>(sounds))
      << "the wave's sound plays on the other client too";
}

TEST_F(TwoPlayerDuel, HidingTokenCannotBeReachedByTheOpponentsWave) {
  ASSERT_NO_FATAL_FAILURE(MeetAt({-4, 2, 0}));
  // Bob's wave will carry G, the very letter Ann's empty stack needs first, so a hit would leave
  // "G" behind. With any other letter a hit would leave the stack empty and go unnoticed.
  SetOwnRecord(A(), "GAAAA", "", "C");
  SetOwnRecord(B(), "AAAAA", "", "G");
  ASSERT_TRUE(Play([&] { return Info(OtherToken(A()))->CurrentState == "G"; }));
  // Ann has to hide before Bob's wave starts. SendWave steps one round, and that is enough for
  // hidding to be set and her collider to be off.
  SendWave(A());
  PlayerManager* ann = Manager(OwnToken(A()));
  ASSERT_TRUE(ann->hidding);
  EXPECT_FALSE(OwnToken(A())->GetComponent<CircleCollider2D>()->enabled());
  SendWave(B());
  bool reachedWhileHiding = false;
  ASSERT_TRUE(Play([&] {
    // Only a hit during the hiding time counts as an error. The collider comes back afterwards, so
    // the state of hidding is read together with the stack on every check.
    if (ann->hidding && Info(OwnToken(A()))->Stack != "") reachedWhileHiding = true;
    return !ann->hidding;
  }));
  EXPECT_FALSE(reachedWhileHiding) << Info(OwnToken(A()))->Stack;
  EXPECT_TRUE(OwnToken(A())->GetComponent<CircleCollider2D>()->enabled()) << "back after the hiding time";
}

TEST_F(TwoPlayerDuel, PickupTakenByTheNonMasterCountsOnceAndLeavesBothArenas) {
  // Bob must not be the master, as the case of interest is a pick-up made by one client and taken
  // by the other.
  ASSERT_FALSE(B().net().isMasterClient());
  SetOwnRecord(B(), "TAAAA", "", "G");
  ASSERT_TRUE(Play([&] { return Info(OtherToken(A()))->CurrentState == "G"; }));
  // Counts the "collect" sounds played so far. Random pick-ups may already have been taken during
  // the set-up, so the checks below compare differences.
  auto collects = [](Client& c) {
    int n = 0;
    for (auto& p : static_cast<HeadlessAudio&>(AudioOf(*c.engine)).plays()) n += p.clip == "collect";
    return n;
  };
  int soundsA = collects(A()), soundsB = collects(B());
  // A Ref tests false once its object is destroyed, which lets the wait below watch the pick-up
  // go. A raw pointer would be left dangling.
  Ref<GameObject> pick;
  {
    EngineScope scope(*A().engine);
    pick = A().net().Instantiate("ResourceT", OwnToken(B())->transform().position());
  }
  ASSERT_TRUE(pick);
  // Uses RunUntil and not Play on purpose: Play would move this pick-up off Bob's token before he
  // could take it.
  ASSERT_TRUE(RunUntil([&] { return Info(OwnToken(B()))->Stack == "T" && !pick; }))
      << "Bob's stack '" << Info(OwnToken(B()))->Stack << "' letter " << Info(OwnToken(B()))->CurrentState
      << ", Ann's pick-up " << (pick ? "still there" : "gone") << ", Bob's T pick-ups "
      << CountTagged(*B().engine, "ResourceT") << "\n"
      << LogText(A()) << LogText(B());
  // Gives a double count time to show. Bob's sequence is TAAAA, so a second T would be a wrong
  // letter and empty the stack that must still read T.
  RunFrames(30);
  EXPECT_EQ(Info(OwnToken(B()))->Stack, "T");
  EXPECT_EQ(Info(OtherToken(A()))->Stack, "T") << "Ann sees Bob's stack from his stream";
  EXPECT_EQ(collects(A()) - soundsA, 1) << "one sound for one pick-up, on each client";
  EXPECT_EQ(collects(B()) - soundsB, 1);
  // Other T pick-ups may rightly lie elsewhere, since the master keeps making them. The check is
  // therefore that none lies at Bob's token, and not that none exists.
  for (Client* c : {&A(), &B()})
    for (GameObject* p : c->engine->FindGameObjectsWithTag("ResourceT"))
      EXPECT_GT(Vec3::Distance(p->transform().position(), OwnToken(B())->transform().position()), 0.5f)
          << c->nick << " still has the taken pick-up";
}

TEST_F(TwoPlayerDuel, OnlyItsOwnerCanHideAToken) {
  {
    EngineScope scope(*B().engine);
    // The call is sent through Bob's copy of Ann's token, so its sender is not the owner. It is
    // addressed to all clients, which is why both engines are checked below.
    OtherToken(B())->GetComponent<NetworkView>()->Rpc("FadePlayers", RpcTarget::All);
  }
  RunFrames(30);
  EXPECT_FALSE(Manager(OwnToken(A()))->hidding) << "Bob cannot hide Ann's token";
  EXPECT_FALSE(Manager(OtherToken(B()))->hidding);
  EXPECT_TRUE(A().engine->log().Contains("dropped: not its owner", LogLevel::Warning)) << LogText(A());
}

TEST_F(TwoPlayerDuel, ThirdPlayerIsRefusedAndTheDuelGoesOn) {
  Client& c = AddClient("Cid");
  ASSERT_EQ(StartQuickDuel(*c.engine, {"t", "Cid", server->address(), false}), "");
  std::string first = c.engine->content().buildScenes().front();
  // A refused player ends up in the first scene of the build list, outside any room, with the
  // reason in the log as an error.
  ASSERT_TRUE(RunUntil([&] { return c.engine->sceneName() == first; })) << LogText(c);
  EXPECT_TRUE(c.engine->log().Contains("cannot join the duel 't'", LogLevel::Error));
  EXPECT_FALSE(c.net().inRoom());
  RunFrames(10);
  EXPECT_EQ(CountTagged(*A().engine, "Player"), 2);
  EXPECT_EQ(CountTagged(*B().engine, "Player"), 2);
}

TEST_F(TwoPlayerDuel, MasterLeavingMidDuelLeavesTheOtherPlayingAlone) {
  ASSERT_TRUE(A().net().isMasterClient());
  {
    EngineScope scope(*A().engine);
    A().engine->FindObjectOfType<DuelSession>()->LeaveDuel();
  }
  // Two separate effects are awaited: Ann's own scene change, and the removal of her token from
  // Bob's engine.
  ASSERT_TRUE(RunUntil([&] { return A().engine->sceneName() == "Levels" && !OtherToken(B()); }));
  EXPECT_EQ(B().engine->sceneName(), "Duel");
  EXPECT_TRUE(B().net().isMasterClient());
  PlayerManager* bob = Manager(OwnToken(B()));
  EXPECT_TRUE(bob->game_started) << "the duel stays started";
  EXPECT_FALSE(PanelChild(*B().engine, 2)->activeSelf()) << "no waiting text comes back";
  // Ann's pick-ups left with her; Bob, now master, lays new ones.
  ASSERT_TRUE(RunUntil([&] {
    // Bob's token is the only one left, so a letter needs two pick-ups, or one if his token shows
    // it.
    for (const char* l : {"A", "T", "G", "C"})
      if (CountTagged(*B().engine, sequence::ResourceTagOf(l)) + (Info(OwnToken(B()))->CurrentState == l) < 2)
        return false;
    return true;
  }));
  Vec3 before = OwnToken(B())->transform().position();
  // Steers towards the middle of the arena, right when he stands left of it and left otherwise, so
  // that a wall cannot stop him before he has moved far enough.
  B().engine->input().SetKey(before.x < 0 ? "D" : "A", true);
  RunFrames(20);
  EXPECT_GT(std::fabs(OwnToken(B())->transform().position().x - before.x), 0.5f) << "Bob keeps playing";
}

}  // namespace
}  // namespace bv::test

namespace bv::test {
namespace {

TEST_F(DuelNetTest, QuickDuelChecksItsOptionsAndPlaysAloneOffline) {
  Client& c = AddClient("Ann");
  struct Case {
    DuelStartOptions options;
    const char* error;
  };
  // The options are, in order, the room, the player's name, the server and the offline flag.
  const Case cases[] = {
      {{"", "Ann", "", false}, "a room name is needed (--duel --room NAME)"},
      {{"r", "Ann", "127.0.0.1:1", true}, "--server and --offline exclude each other"},
  };
  for (const Case& k : cases) EXPECT_EQ(StartQuickDuel(*c.engine, k.options), k.error);
  // Rejected options must leave no starter object behind, as the same engine goes on to start a
  // valid duel below.
  EXPECT_FALSE(c.engine->Find("DuelQuickStart"));

  ASSERT_EQ(StartQuickDuel(*c.engine, {"solo", "Ann", "", true}), "");
  ASSERT_TRUE(RunUntil([&] { return c.engine->sceneName() == "Duel" && OwnToken(c); })) << LogText(c);
  RunFrames(3);
  EXPECT_EQ(c.net().currentRoom()->name, "Duel solo");
  EXPECT_EQ(PanelText(*c.engine, 2), "Waiting for 2 Players...");
  EXPECT_TRUE(PanelChild(*c.engine, 2)->activeSelf());
  EXPECT_FALSE(c.engine->Find("DuelQuickStart")) << "it removes itself once the duel runs";
}

}  // namespace
}  // namespace bv::test
