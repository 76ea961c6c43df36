/*
 * Ages a wave on each client by its own clock, deriving size and alpha from that age, until the
 * owner's copy destroys it. Contacts are judged on the client that owns the touched token, which
 * passes the letter from the wave's tag to PlayerInfo.
 */
#include "sequence/single_wave_manager.h"

#include "platform/core/dump.h"
#include "platform/physics/physics.h"
#include "platform/render/sprite.h"
#include "sequence/player_info.h"
#include "sequence/sequence_rules.h"

namespace bv {

using Assets::Scripts::PlayerInfo;

void SingleWaveManager::Describe(Fields<SingleWaveManager>& f) {
  f.Field("waveTimeOfLife", &SingleWaveManager::waveTimeOfLife);
}

void SingleWaveManager::Update() {
  if (timeSinceCreation > waveTimeOfLife) {
    NetworkView* v = view();
    // Other clients' copies just stop growing and wait for the owner's removal.
    if ((!v || v->isMine()) && !gameObject().destroyed()) net().Destroy(gameObject());
    return;
  }
  timeSinceCreation += engine().time().deltaTime;
  // With a life of 1.5 seconds the scale nears 6. The alpha falls to 0.3 at 1.05 seconds and then
  // holds, so the wave stays visible to its end.
  float s = 4 * timeSinceCreation;
  transform().SetLocalScale({s, s, 1});
  float a = 1 - timeSinceCreation / waveTimeOfLife;
  if (a >= 0.3f)
    if (auto* r = GetComponent<SpriteRenderer>()) r->color.a = a;
}

void SingleWaveManager::OnTriggerEnter2D(Collider2D& other) {
  GameObject& token = other.gameObject();
  auto* tokenView = token.GetComponent<NetworkView>();
  NetworkView* v = view();
  bool tokenMine = !tokenView || tokenView->isMine();
  bool waveMine = !v || v->isMine();
  // A wave owned here was sent from here, so it is skipped and cannot hit its own sender.
  if (!tokenMine || waveMine || !token.CompareTag("Player")) return;
  auto letter = sequence::LetterOfWaveTag(gameObject().tag.str());
  if (!letter) return;
  auto* info = token.GetComponent<PlayerInfo>();
  if (!info) return;
  for (auto& r : reached_)
    if (r.get() == &token) return;
  reached_.emplace_back(&token);
  info->ReceiveState(*letter);
}

void SingleWaveManager::Dump(DumpWriter& out) const {
  out.Set("timeSinceCreation", timeSinceCreation).Set("waveTimeOfLife", waveTimeOfLife);
}

}  // namespace bv
