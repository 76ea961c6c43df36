/*
 * Runs the duel for one token, frame by frame, on each client that holds a copy of it. Update
 * looks for a winner first, then starts the game once enough players are in the room, and from
 * then on handles pick-ups, hiding and the wave input. A sent wave resets the cooldown locally and
 * reaches the other copies through the FadePlayers RPC, so each copy times its own hiding and
 * fade. CheckWin keeps its decision in decided_ and the winner fields, which later frames show
 * without choosing again.
 */
#include "sequence/player_manager.h"

#include <algorithm>

#include "platform/core/dump.h"
#include "platform/physics/physics.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphics.h"
#include "sequence/duel_input.h"
#include "sequence/player_consts.h"
#include "sequence/player_info.h"
#include "sequence/sequence_rules.h"

namespace bv::Assets::Scripts {

using Constants::PlayerConsts;

void PlayerManager::Describe(Fields<PlayerManager>& f) {
  f.Field("_Nickname", &PlayerManager::_Nickname).Field("abilityCooldown", &PlayerManager::abilityCooldown);
}

void PlayerManager::Awake() {
  // SendWave calls this RPC by the same string, so the two must change together.
  if (NetworkView* v = view())
    v->RegisterRpc("FadePlayers", this, &PlayerManager::FadePlayers);
  else
    engine().log().Write(LogLevel::Error,
                         "PlayerManager on '" + gameObject().Path() + "' has no NetworkView");
}

// A token without a view counts as local, so it still takes input with no network object.
bool PlayerManager::Mine() const {
  NetworkView* v = view();
  return !v || v->isMine();
}

int PlayerManager::PlayersInRoom() const {
  const NetworkClient& n = net();
  return n.inRoom() ? static_cast<int>(n.playerList().size()) : 0;
}

// The panel's children are found by position: 0 is the win text's, 1 the lose text's and 2 the
// waiting one, so reordering them in the scene breaks this. Null when the tagged object or the
// child is absent; callers check for it.
GameObject* PlayerManager::Panel(int child) const {
  GameObject* panels = engine().FindWithTag("WinPanel");
  if (!panels || child >= panels->transform().childCount()) return nullptr;
  return &panels->transform().GetChild(child)->gameObject();
}

void PlayerManager::Start() {
  m_sprite = gameObject().GetComponentInParent<SpriteRenderer>();
  _player_info = GetComponent<PlayerInfo>();
  if (_player_info) _player_info->SetUp();
  gameEnded = false;
  if (PlayersInRoom() <= PlayerConsts::PLAYER_NUMBER)
    if (GameObject* waiting = Panel(2)) {
      waiting->SetActive(true);
      if (auto* t = waiting->GetComponentInChildren<Text>(true)) t->text = sequence::kWaitingText;
    }
}

void PlayerManager::Update() {
  CheckWin();
  if (PlayersInRoom() >= PlayerConsts::PLAYER_NUMBER) {
    game_started = true;
    if (GameObject* waiting = Panel(2)) waiting->SetActive(false);
  }
  // Edge of the controller's wave button, kept every frame so a press during hiding is not late.
  bool padHeld = sequence::PadWaveHeld(engine());
  bool padDown = padHeld && !padWasHeld_;
  padWasHeld_ = padHeld;
  if (game_started) {
    if (net().isMasterClient()) TopUpPickups();
    float dt = engine().time().deltaTime;
    // The cooldown stands still while the token hides. With the default of 3 seconds, the next
    // wave is therefore possible a little over 4 seconds after the last: more than 1 hidden, then
    // more than 3 counted.
    if (hidding) {
      hiddenTime += dt;
      if (hiddenTime > 1.0f) {
        hiddenTime = 0;
        hidding = false;
        // SendWave switched the collider off on the sending client; without this the token would
        // get no more contacts after its first wave.
        if (auto* c = GetComponent<CircleCollider2D>()) c->SetEnabled(true);
        StartRoutine(FadeTo(1, 0.5f), "FadeTo");
      }
    } else {
      timeSinceLastAbilityUse += dt;
    }
    if (Mine() && sequence::WaveDown(engine(), padDown) && !hidding &&
        timeSinceLastAbilityUse > abilityCooldown)
      SendWave();
  }
  // Copied every frame because the name can change after Start, when the owner's record is read.
  if (_Nickname && _player_info) _Nickname->text = _player_info->_player_name;
}

// Each letter is held by a token or lies on the arena at least twice.
void PlayerManager::TopUpPickups() {
  NetworkClient& n = net();
  std::vector<GameObject*> tokens = engine().FindGameObjectsWithTag("Player");
  for (const char* letter : PlayerConsts::SEQUENCE_STATES) {
    // Tokens showing the letter and pick-ups on the arena count together: one token on "A" and no
    // "ResourceA" gives 1, so one pick-up is added.
    int count = 0;
    for (GameObject* t : tokens)
      if (auto* info = t->GetComponent<PlayerInfo>(); info && info->CurrentState == letter) ++count;
    count += static_cast<int>(engine().FindGameObjectsWithTag(sequence::ResourceTagOf(letter)).size());
    for (int i = sequence::PickupsToAdd(count); i > 0; --i) {
      Random& r = engine().random();
      // These ranges lie inside the bounds PlayerMovementController clamps tokens to, so a token
      // can reach each new pick-up.
      float x = r.Range(-16.0f, 16.0f), y = r.Range(-13.0f, 13.4f);
      n.Instantiate(sequence::ResourceTagOf(letter), {x, y, 0});
    }
  }
}

void PlayerManager::SendWave() {
  NetworkClient& n = net();
  Vec3 at = transform().position();
  // Without a valid current letter no wave object is made, but the cooldown, the hiding and the
  // sound still follow.
  if (_player_info && sequence::IsLetter(_player_info->CurrentState))
    n.Instantiate(sequence::WaveTagOf(_player_info->CurrentState), at);
  timeSinceLastAbilityUse = 0;
  hidding = true;
  if (auto* c = GetComponent<CircleCollider2D>()) c->SetEnabled(false);
  n.Instantiate("WaveSound1", at);
  // RpcTarget::All includes the sender, so its own token fades through the same path as the
  // copies.
  if (NetworkView* v = view()) v->Rpc("FadePlayers", RpcTarget::All);
}

void PlayerManager::FadePlayers() {
  // Only the token's owner hides it; a call from anyone else is dropped.
  if (NetworkView* v = view(); v && net().online() && v->rpcSender() != v->owner()) {
    engine().log().Write(LogLevel::Warning, "FadePlayers on '" + gameObject().Path() + "' from player " +
                                                std::to_string(v->rpcSender().actor) +
                                                " dropped: not its owner");
    return;
  }
  hidding = true;
  // A fade still running would set the alpha in turn with the new one.
  StopRoutine("FadeTo");
  StartRoutine(FadeTo(0.1f, 0.5f), "FadeTo");
}

// Blends from the alpha at the call, read once, towards aValue as t grows by the share of aTime
// each frame took. From 1 to 0.1 over 0.5 seconds, the alpha is 0.55 after 0.25 seconds.
Routine PlayerManager::FadeTo(float aValue, float aTime) {
  // The picture keeps its own colours; only its alpha fades (a white tint).
  float a0 = m_sprite ? m_sprite->color.a : 1;
  float t = 0;
  if (_player_info) _player_info->SetAlpha(Lerp(a0, aValue, t));
  co_await NextFrame{};
  // The lower bound keeps a zero aTime from dividing by zero.
  t += engine().time().deltaTime / std::max(aTime, 1e-4f);
  while (t < 1) {
    if (_player_info) _player_info->SetAlpha(Lerp(a0, aValue, t));
    co_await NextFrame{};
    t += engine().time().deltaTime / std::max(aTime, 1e-4f);
  }
}

// The first completed token decides the duel on this client, and the result stands: a later
// completion (a wave after the end) makes no second winner. Tokens completing in the same frame go
// to the lower player number, as every client orders them.
void PlayerManager::CheckWin() {
  // Looks at all tokens before choosing, so the order of the search does not matter: if actors 2
  // and 1 are both complete in this frame, actor 1 wins. The name and ownership are stored now
  // because the winner's object may be gone later.
  if (!decided_) {
    PlayerInfo* best = nullptr;
    int bestActor = 0;
    for (GameObject* t : engine().FindGameObjectsWithTag("Player")) {
      auto* info = t->GetComponent<PlayerInfo>();
      if (!info || !info->Won()) continue;
      auto* v = t->GetComponent<NetworkView>();
      int actor = v ? v->owner().actor : 0;
      if (!best || actor < bestActor) best = info, bestActor = actor;
    }
    if (!best) return;
    decided_ = true;
    winner_ = &best->gameObject();
    winnerName_ = best->_player_name;
    winnerMine_ = best->IsMine();
    engine().log().Write(LogLevel::Info, winnerMine_ ? "You Win!!!" : "You Lose!!!");
  }
  ShowResult();
  gameEnded = true;
  // The movement controller stops steering once gameEnded is set, so the last velocity has to be
  // cleared here.
  if (Mine())
    if (auto* body = GetComponent<Rigidbody2D>()) body->SetVelocity({0, 0});
}

void PlayerManager::ShowResult() {
  // Follows the winner's name while its token exists; after that the last stored name stays on the
  // panel.
  if (winner_ && winner_->GetComponent<PlayerInfo>())
    winnerName_ = winner_->GetComponent<PlayerInfo>()->_player_name;
  GameObject* panel = Panel(winnerMine_ ? 0 : 1);
  if (!panel) return;
  panel->SetActive(true);
  if (panel->transform().childCount() > 0)
    if (auto* t = panel->transform().GetChild(0)->gameObject().GetComponent<Text>())
      t->text = winnerMine_ ? sequence::kWinText : sequence::LoseText(winnerName_);
}

void PlayerManager::Dump(DumpWriter& out) const {
  out.Set("game_started", game_started)
      .Set("gameEnded", gameEnded)
      .Set("hidding", hidding)
      .Set("timeSinceLastAbilityUse", timeSinceLastAbilityUse);
}

}  // namespace bv::Assets::Scripts
