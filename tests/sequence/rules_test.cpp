/*
 * Checks the duel's rules as plain functions, without an engine, a scene or a network. They cover
 * how a letter changes a stack, which tags and records are accepted, how input becomes a velocity,
 * how many pick-ups are added, and the texts and room names. Most are tables or single calls with
 * the expected value beside them; the random sequences are drawn from a seeded generator instead.
 */
#include <gtest/gtest.h>

#include <set>

#include "lobby/lobby_rules.h"
#include "platform/core/random.h"
#include "sequence/sequence_rules.h"

namespace bv::sequence {
namespace {

TEST(SequenceRules, CollectRuleAppendsTheNextLetterAndEmptiesOnAnyOther) {
  struct Case {
    const char* sequence;
    const char* stack;
    const char* letter;
    Collect result;
    const char* after;
  };
  // The letter is compared with the one at the stack's length: after AAT the target AATGC needs G,
  // so C empties the stack. A stack that is already full reports Complete and stays as it is,
  // whatever the letter.
  const Case cases[] = {
      {"AATGC", "A", "A", Collect::Appended, "AA"},   {"AATGC", "", "A", Collect::Appended, "A"},
      {"AATGC", "AAT", "C", Collect::Emptied, ""},    {"AATGC", "AATG", "C", Collect::Appended, "AATGC"},
      {"AATGC", "", "T", Collect::Emptied, ""},       {"AATGC", "AATGC", "A", Collect::Complete, "AATGC"},
      {"TTTTT", "TT", "T", Collect::Appended, "TTT"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.sequence) + " / " + k.stack + " + " + k.letter);
    std::string stack = k.stack;
    // The stack is changed in place, so the result and the text left behind are checked
    // separately.
    EXPECT_EQ(ApplyLetter(k.sequence, stack, k.letter), k.result);
    EXPECT_EQ(stack, k.after);
  }
  EXPECT_TRUE(IsComplete("AATGC", "AATGC"));
  EXPECT_FALSE(IsComplete("AATGC", "AATG"));
  EXPECT_FALSE(IsComplete("", "")) << "an empty record never wins";
  EXPECT_FALSE(IsComplete("AT", "AT")) << "nor one shorter than five letters";
}

TEST(SequenceRules, TagsMapToTheirLettersAndNothingElseDoes) {
  struct Case {
    const char* tag;
    std::optional<std::string> resource, wave;
  };
  const Case cases[] = {
      {"ResourceA", "A", std::nullopt},
      {"ResourceT", "T", std::nullopt},
      {"ResourceG", "G", std::nullopt},
      {"ResourceC", "C", std::nullopt},
      {"WaveA", std::nullopt, "A"},
      {"WaveC", std::nullopt, "C"},
      {"ResourceX", std::nullopt, std::nullopt},
      {"Resource", std::nullopt, std::nullopt},
      {"ResourceAA", std::nullopt, std::nullopt},
      {"WaveU", std::nullopt, std::nullopt},
      {"Player", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tag);
    EXPECT_EQ(LetterOfResourceTag(k.tag), k.resource);
    EXPECT_EQ(LetterOfWaveTag(k.tag), k.wave);
  }
  // This order, A T G C, is also the order of the letter objects that ShownLetters reads from a
  // token's row.
  EXPECT_EQ(LetterIndex("A"), 0);
  EXPECT_EQ(LetterIndex("T"), 1);
  EXPECT_EQ(LetterIndex("G"), 2);
  EXPECT_EQ(LetterIndex("C"), 3);
  EXPECT_EQ(LetterIndex("a"), std::nullopt);
}

TEST(SequenceRules, SequencesAreAlwaysFiveLettersAndUseAllFour) {
  Random r(7);
  // Collects letters over 200 sequences, 1000 letters in total, to show that none of the four is
  // left out.
  std::set<char> seen;
  for (int i = 0; i < 200; ++i) {
    std::string s = RandomSequence(r);
    ASSERT_TRUE(IsValidSequence(s)) << s;
    seen.insert(s.begin(), s.end());
  }
  EXPECT_EQ(seen, (std::set<char>{'A', 'T', 'G', 'C'}));
}

TEST(SequenceRules, StreamedRecordsMustBeAFullTargetWithAPrefixStack) {
  EXPECT_TRUE(IsValidRecord("AATGC", "", "A"));
  EXPECT_TRUE(IsValidRecord("AATGC", "AAT", "G"));
  EXPECT_TRUE(IsValidRecord("AATGC", "AATGC", "C"));
  EXPECT_FALSE(IsValidRecord("A", "A", "A")) << "a one-letter target would win at once";
  EXPECT_FALSE(IsValidRecord("AATGC", "AC", "A")) << "not a prefix";
  EXPECT_FALSE(IsValidRecord("AATGC", "AATGCA", "A"));
  EXPECT_FALSE(IsValidRecord("AAXGC", "", "A"));
  EXPECT_FALSE(IsValidRecord("AATGC", "", "X"));
  EXPECT_FALSE(IsValidRecord("AATGC", "", ""));
}

TEST(SequenceRules, MovementIsNormalisedSoDiagonalsAreNotFaster) {
  // The flags are up, left, down and right. Without normalising, up and right at speed 3 would
  // give 4.24.
  EXPECT_NEAR(MoveVelocity(true, false, false, true, 3).Length(), 3, 1e-5);
  EXPECT_NEAR(MoveVelocity(true, false, false, false, 3).y, 3, 1e-5);
  EXPECT_NEAR(MoveVelocity(false, true, false, false, 3).x, -3, 1e-5);
  // Opposite keys add up to a zero vector, which has no direction to normalise and must come out
  // as exactly zero.
  Vec2 cancel = MoveVelocity(true, false, true, false, 3);
  EXPECT_EQ(cancel.x, 0);
  EXPECT_EQ(cancel.y, 0);
  EXPECT_NEAR(StickVelocity({1, 1}, 3).Length(), 3, 1e-5) << "a stick in the corner is no faster";
  // Shorter deflections keep their length, 0.5 times 3 being 1.5; the corner case above, with
  // length 1.41, is cut back to full speed.
  EXPECT_NEAR(StickVelocity({0.5f, 0}, 3).x, 1.5f, 1e-5) << "half way, half speed";
  EXPECT_EQ(StickVelocity({NAN, 0}, 3).x, 0);
}

TEST(SequenceRules, TopUpKeepsEachLetterAtLeastTwice) {
  EXPECT_EQ(PickupsToAdd(0), 2);
  EXPECT_EQ(PickupsToAdd(1), 1);
  EXPECT_EQ(PickupsToAdd(2), 0);
  EXPECT_EQ(PickupsToAdd(5), 0);
}

TEST(SequenceRules, EndTextsAndDuelRoomNames) {
  EXPECT_STREQ(kWinText, "You Win!");
  EXPECT_EQ(LoseText("Rin"), "You Lost! \n Player Rin won.");
  EXPECT_EQ(DuelRoomName(""), "Duel");
  EXPECT_EQ(DuelRoomName("rin"), "Duel rin");
  for (const char* name : {"Duel", "Duel rin", "Duel a b"}) EXPECT_TRUE(IsDuelRoom(name)) << name;
  // The plain word or the word, a space and a name is needed: a longer word, a trailing space with
  // no name and a lower-case d all fail.
  for (const char* name : {"Duelist", "Duel ", "Level1", "duel"}) EXPECT_FALSE(IsDuelRoom(name)) << name;
  // A level's room, whatever name was typed for it, is never a duel room.
  for (int n = 1; n <= lobby::kLevelCount; ++n) {
    std::string level = "Level" + std::to_string(n);
    EXPECT_FALSE(IsDuelRoom(lobby::RoomNameFor(level, "")));
    // Typing "Duel" as the name of a level's room must not turn it into a duel room.
    EXPECT_FALSE(IsDuelRoom(lobby::RoomNameFor(level, "Duel")));
  }
}

}  // namespace
}  // namespace bv::sequence
