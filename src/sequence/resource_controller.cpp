#include "sequence/resource_controller.h"

#include "platform/physics/physics.h"
#include "sequence/player_info.h"
#include "sequence/sequence_rules.h"

namespace bv {

using Assets::Scripts::PlayerInfo;

void ResourceController::Awake() {
  if (NetworkView* v = view()) v->RegisterRpc("TakeResource", this, &ResourceController::TakeResource);
}

void ResourceController::OnTriggerEnter2D(Collider2D& other) {
  if (taken_ || !other.gameObject().CompareTag("Player")) return;
  auto letter = sequence::LetterOfResourceTag(gameObject().tag.str());
  if (!letter) return;
  auto* info = other.gameObject().GetComponentInParent<PlayerInfo>();
  // The token's owner decides its contacts: a copy touching the pick-up on another client would
  // take it off the arena while the owner, who keeps the record, never got the letter.
  if (!info || !info->IsMine()) return;
  bool complete = info->StackComplete();
  info->ReceiveState(*letter);
  if (complete) return;
  Remove();
}

void ResourceController::Remove() {
  taken_ = true;
  NetworkView* v = view();
  if (!v || v->isMine()) {
    net().Destroy(gameObject());
    return;
  }
  // The master owns the pick-ups: hide this copy at once (so it is not taken twice) and ask it.
  v->Rpc("TakeResource", RpcTarget::Others);
  if (auto* c = GetComponent<Collider2D>()) c->SetEnabled(false);
  gameObject().SetActive(false);
}

void ResourceController::TakeResource() {
  NetworkView* v = view();
  if (v && v->isMine() && !gameObject().destroyed()) net().Destroy(gameObject());
}

}  // namespace bv
