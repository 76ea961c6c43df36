/*
 * Tests a token in a single offline engine: a test sets its record or its input, steps a number of
 * frames and reads back the record, the letter rows, the tagged objects in the scene or the log.
 * With one player the duel does not start by itself, so tests that need play set game_started by
 * hand. Time moves only as the tests step it, which lets cooldown, hiding and fading be checked at
 * chosen moments.
 */
#include "duel_fixture.h"
#include "platform/input/bindings.h"
#include "platform/net/view.h"
#include "sequence/sequence_rules.h"

namespace bv::test {
namespace {

TEST_F(DuelAloneTest, TokenStartsWithAFullSequenceShownInItsRow) {
  EXPECT_TRUE(sequence::IsValidSequence(info->Sequence)) << info->Sequence;
  EXPECT_EQ(info->Stack, "");
  EXPECT_TRUE(sequence::IsLetter(info->CurrentState));
  EXPECT_EQ(info->_player_name, "Ann");
  EXPECT_EQ(ShownLetters(*token, 0), info->Sequence);
  EXPECT_EQ(ShownLetters(*token, 1), "");
  auto* label = token->transform().Find("Face/Letter")->gameObject().GetComponent<Text>();
  EXPECT_EQ(label->text, info->CurrentState) << "the token shows its current letter";
}

TEST_F(DuelAloneTest, PickupAppendsTheNeededLetterOrEmptiesTheStack) {
  // The stack A of AATGC needs a second A, so the first pick-up fits. The current letter starts as
  // G to make its change to A visible.
  SetRecord("AATGC", "A", "G");
  int sounds = Plays("collect");
  Ref<GameObject> a = DropOnToken("ResourceA");
  EXPECT_EQ(info->Stack, "AA");
  EXPECT_EQ(info->CurrentState, "A");
  EXPECT_EQ(ShownLetters(*token, 1), "AA");
  EXPECT_FALSE(a) << "the pick-up left the arena";
  EXPECT_EQ(Plays("collect"), sounds + 1) << "RightSound1 played once";

  // AAT needs G next, so the C dropped below is the wrong letter: it empties the stack yet still
  // becomes the token's current letter.
  SetRecord("AATGC", "AAT", "T");
  Ref<GameObject> c = DropOnToken("ResourceC");
  EXPECT_EQ(info->Stack, "");
  EXPECT_EQ(info->CurrentState, "C");
  EXPECT_EQ(ShownLetters(*token, 1), "") << "the stack row shows nothing";
  EXPECT_EQ(ShownLetters(*token, 0), "AATGC");
  EXPECT_FALSE(c);
  EXPECT_EQ(Plays("collect"), sounds + 1) << "no sound for a wrong letter";
}

TEST_F(DuelAloneTest, CompleteStackKeepsItselfAndLeavesThePickupInPlace) {
  SetRecord("AATGC", "AATGC", "C");
  // T would empty an unfinished stack at most positions. A complete one takes no letter and does
  // not use up the pick-up, so the Ref must still be alive.
  Ref<GameObject> t = DropOnToken("ResourceT");
  EXPECT_EQ(info->Stack, "AATGC");
  EXPECT_EQ(info->CurrentState, "T") << "only the letter and its picture change";
  EXPECT_TRUE(t) << "the pick-up stays on the arena";
}

TEST_F(DuelAloneTest, AloneTheDuelWaitsAndNothingMoves) {
  ASSERT_TRUE(PanelChild(*engine, 2)->activeSelf());
  EXPECT_EQ(PanelText(*engine, 2), "Waiting for 2 Players...");
  Vec3 start = token->transform().position();
  engine->input().SetKey("W", true);
  engine->input().SetKey("D", true);
  Seconds(1);
  EXPECT_FALSE(manager->game_started);
  // Compared exactly and not within a tolerance, because a waiting token must not drift at all.
  EXPECT_EQ(token->transform().position().x, start.x);
  EXPECT_EQ(token->transform().position().y, start.y);
  for (const char* tag : {"ResourceA", "ResourceT", "ResourceG", "ResourceC"})
    EXPECT_EQ(CountTagged(*engine, tag), 0) << "no pick-ups before the duel starts";
  engine->input().SetKey("Space", true);
  Frames(2);
  EXPECT_EQ(CountTagged(*engine, "Wave" + info->CurrentState), 0) << "no waves either";
}

TEST_F(DuelAloneTest, DiagonalMovesAtTheTokensSpeedAndStaysInTheArena) {
  // Stands in for the second player's arrival, without which the token ignores its input.
  manager->game_started = true;
  token->transform().SetPosition({0, 0, 0});
  engine->input().SetKey("W", true);
  engine->input().SetKey("D", true);
  Frames(10);
  EXPECT_NEAR(body->velocity().Length(), 3, 1e-3) << "3, not 4.24";
  EXPECT_NEAR(body->velocity().x, body->velocity().y, 1e-3);
  engine->input().SetKey("W", false);
  engine->input().SetKey("D", false);
  Frames(2);
  EXPECT_LT(body->velocity().Length(), 3) << "let go, the token slows down";
  // Starts just inside the upper right corner and pushes outwards. A second at full speed would
  // carry it about two units along each axis if nothing held it.
  token->transform().SetPosition({16.9f, 13.3f, 0});
  engine->input().SetKey("D", true);
  engine->input().SetKey("W", true);
  Seconds(1);
  EXPECT_LE(token->transform().position().x, 17.0f);
  EXPECT_LE(token->transform().position().y, 13.4f);
}

TEST_F(DuelAloneTest, OnScreenJoystickSteersTheSame) {
  manager->game_started = true;
  // Sets the two axes directly, as input that comes without a key press. Minus one on DuelY is
  // full deflection downwards, so the speed is the same 3 as with keys.
  engine->input().SetAxis("DuelX", 0);
  engine->input().SetAxis("DuelY", -1);
  Frames(5);
  EXPECT_NEAR(body->velocity().y, -3, 1e-3);
  EXPECT_NEAR(body->velocity().x, 0, 1e-3);
}

TEST_F(DuelAloneTest, GameControllerSteersAndItsAButtonSendsTheWave) {
  manager->game_started = true;
  InputLayer& pad = InputLayer::Of(*engine);
  pad.padAxes["Horizontal"] = 1;
  pad.padAxes["Vertical"] = 1;
  Frames(5);
  EXPECT_NEAR(body->velocity().Length(), 3, 1e-3);
  EXPECT_GT(body->velocity().y, 0) << "up on the stick is up in the arena";
  pad.padAxes.clear();
  // Moves the cooldown past its three seconds so that the button alone decides whether a wave is
  // sent.
  manager->timeSinceLastAbilityUse = 4;
  pad.padHeld.insert("Jump");
  Frames(1);
  EXPECT_TRUE(manager->hidding) << "A sends the wave";
  EXPECT_EQ(CountTagged(*engine, "Wave" + info->CurrentState), 1);
  // Clears the other reasons for refusing a wave, the hiding and the cooldown, while the button
  // stays down. If no wave follows, it is because a held button does not count as a new press.
  manager->hidding = false;
  manager->timeSinceLastAbilityUse = 4;
  Frames(3);
  EXPECT_FALSE(manager->hidding) << "held down, it sends one wave, not one a frame";
  pad.padHeld.clear();
}

TEST_F(DuelAloneTest, MasterTopsUpEachLetterToTwoCountingTheTokens) {
  // Adds a second token to the same engine, with its own PlayerManager, so that two managers run
  // in one frame and two shown letters can be counted.
  GameObject* second = NetworkClient::Of(*engine).Instantiate("DuelPlayer", {5, 5, 0});
  ASSERT_TRUE(second);
  Frames(1);
  auto* info2 = second->GetComponent<PlayerInfo>();
  SetRecord("AATGC", "", "A");
  info2->CurrentState = "A";
  ClearPickups();
  // The pick-ups must be gone before the duel is started, otherwise the next top-up could count
  // them.
  Frames(1);
  ASSERT_EQ(CountTagged(*engine, "ResourceA"), 0);
  manager->game_started = true;
  second->GetComponent<PlayerManager>()->game_started = true;
  Frames(1);
  // The need is two less the tokens showing the letter: A is shown twice, so none is added, while
  // T, G and C are shown by no token and get two each.
  EXPECT_EQ(CountTagged(*engine, "ResourceA"), 0) << "two tokens show A: none is made";
  EXPECT_EQ(CountTagged(*engine, "ResourceT"), 2);
  EXPECT_EQ(CountTagged(*engine, "ResourceG"), 2);
  EXPECT_EQ(CountTagged(*engine, "ResourceC"), 2);

  info->CurrentState = "G";
  info2->CurrentState = "T";
  // Both tokens' managers top up in this frame: the second counts what the first made.
  ClearPickups();
  Frames(1);
  // G and T are each shown by one token, so one pick-up of each is enough, and A, now shown by
  // none, gets two. If the second manager did not count what the first had made, there would be
  // more.
  EXPECT_EQ(CountTagged(*engine, "ResourceG"), 1) << "one token shows G: one is made";
  EXPECT_EQ(CountTagged(*engine, "ResourceT"), 1);
  EXPECT_EQ(CountTagged(*engine, "ResourceA"), 2);
  for (GameObject* p : engine->FindGameObjectsWithTag("ResourceA")) {
    Vec3 at = p->transform().position();
    EXPECT_TRUE(at.x >= -16 && at.x <= 16 && at.y >= -13 && at.y <= 13.4f) << at.x << "," << at.y;
  }
}

TEST_F(DuelAloneTest, WaveHidesItsSenderForASecondAndNeedsTheCooldown) {
  manager->game_started = true;
  engine->input().SetKey("Space", true);
  Frames(1);
  engine->input().SetKey("Space", false);
  EXPECT_FALSE(manager->hidding) << "the first wave needs more than 3 s of play";
  Seconds(3.1f);
  // The tag is noted before the wave is sent, so that the later checks look for this same wave.
  std::string wave = "Wave" + info->CurrentState;
  engine->input().SetKey("Space", true);
  Frames(1);
  engine->input().SetKey("Space", false);
  ASSERT_TRUE(manager->hidding);
  EXPECT_EQ(CountTagged(*engine, wave), 1);
  auto* collider = token->GetComponent<CircleCollider2D>();
  auto* sprite = token->GetComponent<SpriteRenderer>();
  EXPECT_FALSE(collider->enabled()) << "its collider is off while hiding";
  // From here the times add up from the moment of sending: 0.6 s the token has faded, 0.9 s it
  // still hides, 1.1 s it is back, and 1.7 s the wave has passed its 1.5 s.
  Seconds(0.6f);
  // The fade stops one frame short of its target.
  EXPECT_NEAR(sprite->color.a, 0.1f, 0.05f) << "faded out";
  Seconds(0.3f);
  EXPECT_TRUE(manager->hidding);
  EXPECT_FALSE(collider->enabled());
  Seconds(0.2f);
  EXPECT_FALSE(manager->hidding) << "back after more than a second";
  EXPECT_TRUE(collider->enabled());
  Seconds(0.6f);
  EXPECT_NEAR(sprite->color.a, 1, 0.05f);
  EXPECT_EQ(CountTagged(*engine, wave), 0) << "the wave is gone after its 1.5 s";
  // Well under a second has passed since the hiding ended, far short of the three that the next
  // wave needs.
  engine->input().SetKey("Space", true);
  Frames(1);
  engine->input().SetKey("Space", false);
  EXPECT_FALSE(manager->hidding) << "the next wave waits for 3 s after hiding ends";
}

TEST_F(DuelAloneTest, WinShowsTheWinTextOnceDecidedAndStopsTheToken) {
  manager->game_started = true;
  // Leaves the token one A short, so that the ReceiveState call below completes the sequence.
  SetRecord("AAAAA", "AAAA", "T");
  info->ReceiveState("A");
  Frames(2);
  ASSERT_TRUE(PanelChild(*engine, 0)->activeSelf());
  EXPECT_EQ(PanelText(*engine, 0), "You Win!");
  EXPECT_FALSE(PanelChild(*engine, 1)->activeSelf());
  EXPECT_TRUE(manager->gameEnded);
  EXPECT_TRUE(engine->log().Contains("You Win!!!", LogLevel::Info));
  // The key goes down after the win and stays down for ten frames, so a token that still listened
  // to input would have gained speed.
  engine->input().SetKey("D", true);
  Frames(10);
  EXPECT_EQ(body->velocity().Length(), 0) << "the duel is over: no movement";
  // Counts the log lines after those extra frames, in which a decision repeated per frame would
  // have added more.
  int lines = 0;
  for (auto& l : engine->log().Captured()) lines += l.text == "You Win!!!";
  EXPECT_EQ(lines, 1) << "decided once, not logged every frame";
}

TEST_F(DuelAloneTest, StreamedRecordsThatCannotBeHonestAreDropped) {
  auto* view = token->GetComponent<NetworkView>();
  SetRecord("AATGC", "A", "A");
  struct Case {
    const char *sequence, *stack, *letter;
    bool applied;
  };
  // In turn: a target of one letter, a stack that is not a prefix of its target, an unknown
  // letter, and a consistent record that must get through.
  const Case cases[] = {
      {"A", "A", "A", false},
      {"AATGC", "AC", "A", false},
      {"AATGC", "", "Q", false},
      {"TTGCA", "TT", "G", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.sequence) + "/" + k.stack + "/" + k.letter);
    std::string before = info->Sequence;
    // The values follow the stream's order, which is sequence, stack, letter, name and position,
    // and come with player 2 as their sender.
    view->ReadStream({NetValue(std::string(k.sequence)), NetValue(std::string(k.stack)),
                      NetValue(std::string(k.letter)), NetValue(std::string("Bob")), NetValue(Vec3{1, 2, 0})},
                     PlayerRef(2));
    EXPECT_EQ(info->Sequence, k.applied ? k.sequence : before);
  }
  // The rows are checked too, because an accepted record has to redraw the letters as well as fill
  // the fields.
  EXPECT_EQ(ShownLetters(*token, 0), "TTGCA");
  EXPECT_EQ(ShownLetters(*token, 1), "TT");
  EXPECT_EQ(info->_player_name, "Bob");
}

TEST_F(DuelAloneTest, LeaveTakesThePlayerBackToTheLevelSelect) {
  // The call is made from the test and not from within a frame, so the engine has to be made
  // current first.
  EngineScope s(*engine);
  engine->FindObjectOfType<DuelSession>()->LeaveDuel();
  Frames(3);
  EXPECT_EQ(engine->sceneName(), "Levels");
  EXPECT_FALSE(NetworkClient::Of(*engine).inRoom());
}

}  // namespace
}  // namespace bv::test
