/*
 * Drives one button from the record's btncharge flag and lets another leave the network room. Each
 * Update copies the flag to the animator trigger, the button and the image's raycast target; no
 * record counts as unlit.
 */
#include "progress/match_buttons.h"

#include "platform/anim/animator.h"
#include "platform/net/client.h"
#include "platform/ui/controls.h"
#include "progress/game_control.h"

namespace bv {

void btncharge::Describe(Fields<btncharge>&) {}

void btncharge::Start() {
  animat = GetComponent<Animator>();
  btn = GetComponent<Button>();
  img = GetComponent<Image>();
  if (btn) btn->interactable = false;
  if (img) img->raycastTarget = false;
  // The record outlives the scene, so a flag left set would carry over.
  if (GameControl* record = GameControl::control()) record->btncharge = false;
}

void btncharge::Update() {
  GameControl* record = GameControl::control();
  bool lit = record && record->btncharge;
  if (animat) animat->SetTrigger(lit ? "ayobtn" : "ayobtnidle");
  if (btn) btn->interactable = lit;
  if (img) img->raycastTarget = lit;
}

void kenainiakanback::Describe(Fields<kenainiakanback>& f) { f.Method("yohow", &kenainiakanback::yohow); }

void kenainiakanback::yohow() { NetworkClient::Of(engine()).LeaveRoom(true); }

}  // namespace bv
