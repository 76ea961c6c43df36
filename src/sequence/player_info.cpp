/*
 * Holds one token's duel record (target Sequence, collected Stack, current letter and player name)
 * and draws it as sprite colours and letter images. The owner alone changes Sequence and Stack
 * through ReceiveState; its NetworkView streams the record, and the other copies take it over in
 * ReadStream once it passes the checks. SetUp finds the canvas and rolls a new target. All letter
 * images are switched by ShowRows, where row 0 is the target and row 1 the stack.
 */
#include "sequence/player_info.h"

#include "platform/core/dump.h"
#include "platform/net/client.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphics.h"
#include "sequence/player_consts.h"
#include "sequence/sequence_rules.h"

namespace bv::Assets::Scripts {

using Constants::PlayerConsts;

void TokenSprite::Describe(Fields<TokenSprite>& f) {
  f.Field("color", &TokenSprite::color)
      .Field("outlineColor", &TokenSprite::outlineColor)
      .Field("letter", &TokenSprite::letter);
}

void PlayerInfo::Describe(Fields<PlayerInfo>& f) {
  f.Field("StateA", &PlayerInfo::StateA)
      .Field("StateT", &PlayerInfo::StateT)
      .Field("StateG", &PlayerInfo::StateG)
      .Field("StateC", &PlayerInfo::StateC)
      .Field("letterLabel", &PlayerInfo::letterLabel);
}

// The stream callbacks capture this and are registered with the view. Without a view an error is
// logged and the record is not streamed.
void PlayerInfo::Awake() {
  if (auto* v = GetComponent<NetworkView>())
    v->AddStream(
        this, [this](StreamWriter& w) { WriteStream(w); }, [this](StreamReader& r) { ReadStream(r); });
  else
    engine().log().Write(LogLevel::Error, "PlayerInfo on '" + gameObject().Path() + "' has no NetworkView");
}

// A token without a NetworkView counts as the local player's own.
bool PlayerInfo::IsMine() const {
  auto* v = GetComponent<NetworkView>();
  return !v || v->isMine();
}

void PlayerInfo::SetUp() {
  if (IsMine()) _player_name = NetworkClient::Of(engine()).nickName();
  // Must come before the rows are drawn: without playerCanvas, LetterImage returns null and
  // nothing is shown. The canvas is expected to be the first child.
  playerCanvas = transform().childCount() > 0 ? &transform().GetChild(0)->gameObject() : nullptr;
  Sequence.clear();
  Stack.clear();
  CurrentState.clear();
  // Every copy rolls its own target here; on other clients the owner's streamed record then
  // replaces it.
  Sequence = sequence::RandomSequence(engine().random());
  CurrentState = sequence::RandomLetter(engine().random());
  ChangeSprite();
  SetupSequence();
  UpdateStack();
}

// Each copy that gets a valid letter takes on its look, but only the owner goes on to match it
// against the target. The other copies learn the new Stack from the stream.
void PlayerInfo::ReceiveState(const std::string& state) {
  if (!sequence::IsLetter(state)) {
    engine().log().Write(LogLevel::Warning, "PlayerInfo: letter '" + state + "' ignored");
    return;
  }
  CurrentState = state;
  ChangeSprite();
  if (!IsMine()) return;
  switch (sequence::ApplyLetter(Sequence, Stack, state)) {
    case sequence::Collect::Complete:
      return;
    case sequence::Collect::Appended:
      // A networked object, so it is created behind the IsMine check; otherwise each client would
      // add its own.
      NetworkClient::Of(engine()).Instantiate("RightSound1", transform().position());
      SetupSequence();
      UpdateStack();
      return;
    case sequence::Collect::Emptied:
      CleanStackLetters();
      return;
  }
}

bool PlayerInfo::Won() const { return sequence::IsComplete(Sequence, Stack); }

// The renderer may sit on this object or on a parent.
SpriteRenderer* PlayerInfo::sprite() const { return gameObject().GetComponentInParent<SpriteRenderer>(); }

// Returns null for anything but the four letters, including the empty state before SetUp.
const TokenSprite* PlayerInfo::SpriteOf(const std::string& letter) const {
  if (letter == "A") return &StateA;
  if (letter == "T") return &StateT;
  if (letter == "G") return &StateG;
  if (letter == "C") return &StateC;
  return nullptr;
}

void PlayerInfo::ChangeSprite() {
  const TokenSprite* s = SpriteOf(CurrentState);
  if (!s) return;
  if (SpriteRenderer* r = sprite()) {
    r->color = WithAlpha(s->color, r->color.a);
    // The token's present alpha is kept, so a letter change does not undo a fade. The outline
    // multiplies it by its own alpha: 0.5 on the token and 0.8 in the TokenSprite give 0.4.
    r->outlineColor = WithAlpha(s->outlineColor, r->color.a * s->outlineColor.a);
  }
  if (letterLabel) letterLabel->text = s->letter;
}

void PlayerInfo::SetAlpha(float a) {
  SpriteRenderer* r = sprite();
  if (!r) return;
  const TokenSprite* s = SpriteOf(CurrentState);
  r->color.a = a;
  // Uses the same product as ChangeSprite, so fading and changing letters can happen in either
  // order. With no current letter the factor is 1.
  r->outlineColor.a = a * (s ? s->outlineColor.a : 1);
  if (letterLabel) letterLabel->color.a = a;
}

// Walks canvas, position, row, letter: (2, 1, 0) is child 0 of child 1 of the canvas's child 2.
// Each level may have too few children, which gives null. Only the upper bounds are tested, so
// indices must not be negative.
GameObject* PlayerInfo::LetterImage(int position, int row, int letter) const {
  if (!playerCanvas) return nullptr;
  Transform& canvas = playerCanvas->transform();
  if (position >= canvas.childCount()) return nullptr;
  Transform* group = canvas.GetChild(position);
  if (row >= group->childCount()) return nullptr;
  Transform* r = group->GetChild(row);
  if (letter >= r->childCount()) return nullptr;
  return &r->GetChild(letter)->gameObject();
}

// Hides all 20 images of the row (5 positions of 4 letters), then shows one for each letter given.
// A stack of two letters fills positions 0 and 1 and leaves the rest blank; an empty string clears
// the row, and letters past the fifth are ignored.
void PlayerInfo::ShowRows(int row, const std::string& letters) {
  for (int p = 0; p < PlayerConsts::SEQUENCE_NUMBER; ++p)
    for (int l = 0; l < static_cast<int>(PlayerConsts::SEQUENCE_STATES.size()); ++l)
      if (GameObject* img = LetterImage(p, row, l)) img->SetActive(false);
  for (size_t p = 0; p < letters.size() && p < static_cast<size_t>(PlayerConsts::SEQUENCE_NUMBER); ++p)
    if (auto l = sequence::LetterIndex(std::string_view(&letters[p], 1)))
      if (GameObject* img = LetterImage(static_cast<int>(p), row, *l)) img->SetActive(true);
}

void PlayerInfo::CleanSequenceLetters() { ShowRows(0, {}); }
void PlayerInfo::CleanStackLetters() { ShowRows(1, {}); }
void PlayerInfo::SetupSequence() { ShowRows(0, Sequence); }
void PlayerInfo::UpdateStack() { ShowRows(1, Stack); }

// The order and types must match the Receive calls in ReadStream, as the values carry no names.
void PlayerInfo::WriteStream(StreamWriter& w) const {
  w.Send(Sequence);
  w.Send(Stack);
  w.Send(CurrentState);
  w.Send(_player_name);
}

void PlayerInfo::ReadStream(StreamReader& r) {
  // All four values are read into locals before any is judged, so the members change together or
  // not at all.
  auto seq = r.Receive<std::string>();
  auto stack = r.Receive<std::string>();
  auto current = r.Receive<std::string>();
  auto name = r.Receive<std::string>();
  // A record no honest owner can stream (a short target, a stack that is not its prefix) would let
  // a token win or show nonsense: keep the last good one.
  if (!sequence::IsValidRecord(seq, stack, current) || name.size() > 64) {
    // The strings come from another client and may be long, so only their first characters are
    // logged.
    engine().log().Write(LogLevel::Warning, "PlayerInfo: streamed record of '" + gameObject().Path() +
                                                "' dropped (sequence '" + seq.substr(0, 16) + "', stack '" +
                                                stack.substr(0, 16) + "', letter '" + current.substr(0, 4) +
                                                "')");
    return;
  }
  Sequence = std::move(seq);
  Stack = std::move(stack);
  CurrentState = std::move(current);
  _player_name = std::move(name);
  // Redraws after all members are set, since the drawing reads CurrentState, Stack and Sequence.
  ChangeSprite();
  UpdateStack();
  SetupSequence();
}

void PlayerInfo::Dump(DumpWriter& out) const {
  out.Set("Sequence", Sequence)
      .Set("Stack", Stack)
      .Set("CurrentState", CurrentState)
      .Set("_player_name", _player_name);
}

}  // namespace bv::Assets::Scripts
