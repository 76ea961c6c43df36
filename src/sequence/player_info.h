// The duel token's record: its target sequence, the letters collected so far, its current letter
// and its player's name, and the letter rows drawn next to it. The owner decides the record and
// streams it; other clients show what they read.
#pragma once

#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace bv {
class SpriteRenderer;
class StreamReader;
class StreamWriter;
class Text;
}  // namespace bv

namespace bv::Assets::Scripts {

// A token's picture for one letter: its colours and the letter drawn on it.
struct TokenSprite {
  Color color{1, 1, 1, 1};
  Color outlineColor{0, 0, 0, 0};
  std::string letter;
  static void Describe(Fields<TokenSprite>& f);
  bool operator==(const TokenSprite&) const = default;
};

class PlayerInfo : public Behaviour {
  BV_BEHAVIOUR(PlayerInfo)
 public:
  std::string Sequence;
  std::string Stack;  // always a prefix of Sequence
  std::string CurrentState;
  std::string _player_name;
  TokenSprite StateA, StateT, StateG, StateC;
  Ref<GameObject> playerCanvas;  // child 0 of the token
  Ref<Text> letterLabel;         // the current letter drawn on the token

  static void Describe(Fields<PlayerInfo>& f);

  void Awake() override;
  void SetUp();
  // Applies a letter: it becomes the current letter and, on the owner, goes through the collect
  // rule. Other copies leave the stack and the sound to the owner's stream.
  void ReceiveState(const std::string& state);
  void ChangeSprite();
  void SetupSequence();
  void UpdateStack();
  void CleanSequenceLetters();
  void CleanStackLetters();

  bool StackComplete() const { return Stack.size() >= Sequence.size() && !Sequence.empty(); }
  bool Won() const;
  bool IsMine() const;
  // The drawn alpha of the token's picture and its letter (fading after a wave).
  void SetAlpha(float a);
  void Dump(DumpWriter& out) const override;

 private:
  void WriteStream(StreamWriter& w) const;
  void ReadStream(StreamReader& r);
  void ShowRows(int row, const std::string& letters);
  GameObject* LetterImage(int position, int row, int letter) const;
  SpriteRenderer* sprite() const;
  const TokenSprite* SpriteOf(const std::string& letter) const;
};

}  // namespace bv::Assets::Scripts
