/*
 * Holds the duel's rules as functions without stored state, so the same input gives the same
 * answer on each client, apart from the draws taken from the Random passed in. The letter checks
 * build on LetterIndex, and the tag, sequence and record checks build on those in turn.
 * ApplyLetter alone changes an argument of the caller's, the stack.
 */
#include "sequence/sequence_rules.h"

#include <cmath>

#include "platform/core/random.h"
#include "sequence/player_consts.h"

namespace bv::sequence {

using Assets::Scripts::Constants::PlayerConsts;

std::optional<int> LetterIndex(std::string_view letter) {
  for (int i = 0; i < static_cast<int>(PlayerConsts::SEQUENCE_STATES.size()); ++i)
    if (letter == PlayerConsts::SEQUENCE_STATES[static_cast<size_t>(i)]) return i;
  return std::nullopt;
}

bool IsLetter(std::string_view letter) { return LetterIndex(letter).has_value(); }

static std::optional<std::string> LetterAfter(std::string_view tag, std::string_view prefix) {
  // The length test leaves room for exactly one character after the prefix, so "Resource" and
  // "ResourceAT" both give none.
  if (tag.size() != prefix.size() + 1 || tag.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string letter(tag.substr(prefix.size()));
  if (!IsLetter(letter)) return std::nullopt;
  return letter;
}

std::optional<std::string> LetterOfResourceTag(std::string_view tag) { return LetterAfter(tag, "Resource"); }
std::optional<std::string> LetterOfWaveTag(std::string_view tag) { return LetterAfter(tag, "Wave"); }
std::string ResourceTagOf(std::string_view letter) { return "Resource" + std::string(letter); }
std::string WaveTagOf(std::string_view letter) { return "Wave" + std::string(letter); }

std::string RandomLetter(Random& random) {
  // Relies on the integer Range leaving out its upper bound, since an index equal to the size
  // would be outside the array.
  return PlayerConsts::SEQUENCE_STATES[static_cast<size_t>(
      random.Range(0, static_cast<int>(PlayerConsts::SEQUENCE_STATES.size())))];
}

std::string RandomSequence(Random& random) {
  std::string s;
  for (int i = 0; i < PlayerConsts::SEQUENCE_NUMBER; ++i) s += RandomLetter(random);
  return s;
}

bool IsValidSequence(std::string_view sequence) {
  if (sequence.size() != static_cast<size_t>(PlayerConsts::SEQUENCE_NUMBER)) return false;
  for (char c : sequence)
    if (!IsLetter(std::string_view(&c, 1))) return false;
  return true;
}

bool IsValidRecord(std::string_view sequence, std::string_view stack, std::string_view current) {
  // The length test comes first, so a stack longer than the target is refused before the prefix is
  // compared.
  return IsValidSequence(sequence) && stack.size() <= sequence.size() &&
         sequence.substr(0, stack.size()) == stack && IsLetter(current);
}

Collect ApplyLetter(std::string_view sequence, std::string& stack, std::string_view letter) {
  // Also keeps the index below in range. For target "ATGCA" and stack "AT", "G" gives "ATG", while
  // "A" empties the stack: the wrong letter is not kept as a new first one.
  if (stack.size() >= sequence.size()) return Collect::Complete;
  if (!letter.empty() && sequence[stack.size()] == letter[0]) {
    stack += letter;
    return Collect::Appended;
  }
  stack.clear();
  return Collect::Emptied;
}

bool IsComplete(std::string_view sequence, std::string_view stack) {
  // Two empty strings are equal, so the validity check keeps an unset record from counting as
  // complete.
  return IsValidSequence(sequence) && stack == sequence;
}

// Tops a letter up to two: 0 adds 2, 1 adds 1, and 2 or more adds none.
int PickupsToAdd(int count) { return count <= 1 ? 2 - count : 0; }

Vec2 MoveVelocity(bool up, bool left, bool down, bool right, float speed) {
  Vec2 d{};
  if (up) d.y += 1;
  if (left) d.x -= 1;
  if (down) d.y -= 1;
  if (right) d.x += 1;
  return d.Normalized() * speed;
}

Vec2 StickVelocity(Vec2 stick, float speed) {
  float l = stick.Length();
  // Written as a negated comparison so that a NaN length also gives zero.
  if (!(l > 1e-6f) || !std::isfinite(l)) return {};
  // At speed 3, a stick length of 0.5 gives 1.5 and a length of 2 gives 3.
  return (l > 1 ? stick * (1 / l) : stick) * speed;
}

std::string LoseText(std::string_view winnerName) {
  return "You Lost! \n Player " + std::string(winnerName) + " won.";
}

std::string DuelRoomName(std::string_view typed) {
  if (typed.empty()) return kDuelRoomBase;
  return std::string(kDuelRoomBase) + " " + std::string(typed);
}

bool IsDuelRoom(std::string_view roomName) {
  std::string_view base = kDuelRoomBase;
  if (roomName == base) return true;
  // "Duel x" passes, while "Duel " with nothing typed and "Dueling" do not.
  return roomName.size() > base.size() + 1 && roomName.substr(0, base.size()) == base &&
         roomName[base.size()] == ' ';
}

}  // namespace bv::sequence
