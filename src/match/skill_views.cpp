/*
 * Gives skill pick-ups and buttons their skill's look and shows two first-time key hints. Pick-up
 * and button take their look once, in Start; the button's lock is then checked against the
 * progress record at each LateUpdate. KeyHints watches the local fighter frame by frame and stores
 * a hint as done when it sees the action.
 */
#include "match/skill_views.h"

#include "match/skill_look.h"
#include "platform/ui/graphics.h"
#include "player/player_controller.h"
#include "progress/game_control.h"
#include "progress/onscreen_controls.h"
#include "progress/pickups.h"

namespace bv {
namespace {
constexpr const char* kChargeHintDone = "hintChargeDone";
constexpr const char* kBlinkHintDone = "hintBlinkDone";

void Show(const Ref<GameObject>& o, bool on) {
  // Calls SetActive only on a change, since KeyHints asks for the same state frame after frame.
  if (o && o->activeSelf() != on) o->SetActive(on);
}
}  // namespace

void SkillPickupLook::Describe(Fields<SkillPickupLook>& f) {
  f.Field("badge", &SkillPickupLook::badge).Field("number", &SkillPickupLook::number);
}

void SkillPickupLook::Start() {
  auto* pickup = GetComponent<jikadiamengenai>();
  // Without a pick-up component n is 0, which gives the unknown look and a "?" for the number.
  int n = pickup ? SkillOfFlagName(pickup->buttonapaini) : 0;
  SkillLook look = SkillLookOf(n);
  if (badge) {
    badge->color = look.color;
    badge->sprite.glyph = look.icon;
    badge->sprite.glyphColor = look.dark;
  }
  if (number) number->text = n > 0 ? std::to_string(n) : "?";
}

void SkillButtonLook::Describe(Fields<SkillButtonLook>& f) {
  f.Field("skill", &SkillButtonLook::skill).Field("lockIcon", &SkillButtonLook::lockIcon);
}

void SkillButtonLook::Start() {
  SkillLook look = SkillLookOf(skill);
  if (auto* img = GetComponent<Image>()) {
    img->sprite.glyph = look.icon;
    img->sprite.glyphColor = look.dark;
    img->outlineColor = look.color;
  }
  // Sets the lock right away, so it does not wait for the first LateUpdate.
  LateUpdate();
}

void SkillButtonLook::LateUpdate() {
  GameControl* record = GameControl::control();
  // The range is tested before the record is asked; with no record the skill counts as locked.
  bool unlocked = record && skill >= 1 && skill <= PlayerData::kSkills && record->Skill(skill);
  // Lock shown and skill unlocked being equal means the icon is in the wrong state, so it is
  // switched only then.
  if (lockIcon && lockIcon->activeSelf() == unlocked) lockIcon->SetActive(!unlocked);
}

void KeyHints::Describe(Fields<KeyHints>& f) {
  f.Field("chargeHint", &KeyHints::chargeHint)
      .Field("blinkHint", &KeyHints::blinkHint)
      .Field("controls", &KeyHints::controls);
}

void KeyHints::Start() {
  Show(chargeHint, false);
  Show(blinkHint, false);
}

void KeyHints::Update() {
  Prefs& prefs = engine().prefs();
  GameObject* go = PlayerController::LocalPlayerInstance();
  PlayerController* pc = go ? go->GetComponent<PlayerController>() : nullptr;
  bool keyboard = !(controls && controls->touchShown());
  bool chargeDone = prefs.GetInt(kChargeHintDone) != 0;
  bool blinkDone = prefs.GetInt(kBlinkHintDone) != 0;
  // The assignment inside the call stores 1 and also updates the local flag, so the hint goes away
  // in this same frame.
  if (pc && !chargeDone && pc->chargebtnbool) prefs.SetInt(kChargeHintDone, chargeDone = true);
  // A fighter that cannot blink at the moment is taken as one that has just blinked.
  if (pc && !blinkDone && !pc->canBlink) prefs.SetInt(kBlinkHintDone, blinkDone = true);
  GameControl* record = GameControl::control();
  bool empty = record && record->btncharge;
  // Stays set from the first jump on. Without it, a fighter off the ground for another reason,
  // such as a fall, would bring up the blink hint.
  if (pc && engine().input().GetButtonDown("Jump")) jumped_ = true;
  bool airborne = jumped_ && pc && !pc->m_IsGrounded;
  Show(chargeHint, keyboard && pc && !chargeDone && empty);
  // Once shown, the blink hint stays until the first blink.
  bool blinkNow = keyboard && pc && !blinkDone && (airborne || (blinkHint && blinkHint->activeSelf()));
  Show(blinkHint, blinkNow);
}

}  // namespace bv
