// The duel's decisions apart from the objects that show them: letters and their tags, drawing a
// sequence, the collect rule, the pick-up top-up count, movement input and the end texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace bv {
class Random;
}

namespace bv::sequence {

// Position of a letter in "A", "T", "G", "C"; none for anything else.
std::optional<int> LetterIndex(std::string_view letter);
bool IsLetter(std::string_view letter);
// "ResourceA" -> "A", ... ; none for other tags.
std::optional<std::string> LetterOfResourceTag(std::string_view tag);
// "WaveA" -> "A", ... ; none for other tags.
std::optional<std::string> LetterOfWaveTag(std::string_view tag);
std::string ResourceTagOf(std::string_view letter);
std::string WaveTagOf(std::string_view letter);

// One letter, uniformly from the four.
std::string RandomLetter(Random& random);
// Always exactly five letters.
std::string RandomSequence(Random& random);

// A target of five letters, each one of the four.
bool IsValidSequence(std::string_view sequence);
// What a streamed record must satisfy: a valid target, a stack that is a prefix of it, a letter.
bool IsValidRecord(std::string_view sequence, std::string_view stack, std::string_view current);

enum class Collect {
  Appended,  // the letter was the next one needed
  Emptied,   // another letter: the stack starts over
  Complete,  // the stack was already complete: unchanged
};
// The collect rule on a stack; the current letter is the caller's.
Collect ApplyLetter(std::string_view sequence, std::string& stack, std::string_view letter);
bool IsComplete(std::string_view sequence, std::string_view stack);

// Pick-ups the master adds for a letter that tokens and the arena hold `count` times.
int PickupsToAdd(int count);

// The owner's movement for the held keys: unit length times speed, zero when they cancel out.
Vec2 MoveVelocity(bool up, bool left, bool down, bool right, float speed);
// Same for an analogue direction (joystick, game controller): its length is kept up to 1.
Vec2 StickVelocity(Vec2 stick, float speed);

inline constexpr const char* kWaitingText = "Waiting for 2 Players...";
inline constexpr const char* kWinText = "You Win!";
// "You Lost! ", a line break, " Player <name> won."
std::string LoseText(std::string_view winnerName);

// The duel's own room names, which never meet a level's ("Level3", "Level3 mine"): "Duel" or
// "Duel <typed>".
inline constexpr const char* kDuelRoomBase = "Duel";
std::string DuelRoomName(std::string_view typed);
bool IsDuelRoom(std::string_view roomName);

}  // namespace bv::sequence
