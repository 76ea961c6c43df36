// The charge meter that refills an empty magazine, and the blink forward with its cooldown.
#include "audio/audio_manager.h"
#include "player/player_controller.h"
#include "progress/game_control.h"

namespace bv {

namespace {
// The meter counts taps against time: a tap adds 1 and every second drains 1. At four taps a
// second the seventeenth tap, 4 seconds in, leaves 17 - 4 = 13 and passes kFull; at one tap a
// second or slower the meter never gets there.
constexpr float kTap = 1.0f;
constexpr float kStageOneMax = 6.24f;
constexpr float kStageTwo = 6.25f;
constexpr float kFull = 12.5f;
// Written straight into CurrentBullets without a clamp to MaxBullets, so with the default maximum
// of 5 a full charge gives twice a normal magazine.
constexpr int32_t kRefill = 10;
constexpr float kFullPoseTime = 1.0f;
}  // namespace

void PlayerController::StopAura() {
  if (auto* am = AudioManager::instance()) am->StopBgm("aura");
}

void PlayerController::UpdateCharge() {
  const float dt = engine().time().deltaTime;
  if (chargeBtn > 0) {
    chargeBtn -= dt;
    SetBarFill(PlayerBulletBar, chargeBtn / kFull);
  }
  // An empty meter also clears chargebtnbool, which Update reads to hold back the "Jump" trigger
  // while a charge is under way off the ground.
  if (chargeBtn <= 0) {
    StopAura();
    SetBool("charge", false);
    SetBool("chargeidle", false);
    ShowParticle(false);
    Send("ChargeDuafalse", RpcTarget::All);
    Send("StopChargeidle", RpcTarget::All);
    Send("StopParticle", RpcTarget::All);
    chargebtnbool = lebihduabelas = lebihdualima = false;
  }
  if (CurrentBullets >= 1) {
    lebihduabelas = lebihdualima = false;
    Send("CurrentBulletMore", RpcTarget::All);
    ShowParticle(false);
    SetBool("charge", false);
    SetBarFill(PlayerBulletBar, 0);
    StopAura();
  }
  // A driven fighter gets null here, so a bot running dry does not switch the charge button of the
  // person playing.
  GameControl* gc = driven_ ? nullptr : GameControl::control();
  if (gc) gc->btncharge = CurrentBullets == 0;

  if (Pressed("Charge")) {
    chargebtnbool = true;
    chargeBtn += kTap;
    if (chargeBtn >= 0) {
      Send("ChargeIdle", RpcTarget::All);
      SetBool("chargeidle", true);
      ShowParticle(true);
    }
    if (chargeBtn <= kStageOneMax) {
      Send("ChargeIdle", RpcTarget::All);
      SetBool("charge", false);
      SetBool("chargeidle", true);
    }
    if (chargeBtn >= kStageTwo) lebihduabelas = true;
    if (chargeBtn >= kFull) lebihdualima = true;
  }
  // The flag latches: once a tap reaches 6.25, stage two goes on while the meter drains below it,
  // until the meter empties, rounds are held or berhentilah clears it.
  if (lebihduabelas) {
    Send("ChargeDua", RpcTarget::All);
    Send("ChargeIdlefalse", RpcTarget::All);
    SetBool("chargeidle", false);
    SetBool("charge", true);
  }
  if (lebihdualima) {
    Send("mulaiCharge", RpcTarget::All);
    Send("ChargeIdlefalse", RpcTarget::All);
    Send("ChargeDuafalse", RpcTarget::All);
    SetBool("chargeidle", false);
    SetBool("charge", false);
    SetBool("YoCharge", true);
    StartRoutine("berhentilah");
    // btncharge was worked out above while the magazine was still empty, so it has to be cleared
    // again here.
    if (gc) gc->btncharge = false;
    // The refill comes before the call because UpdateMagazine takes no count and draws whatever
    // CurrentBullets holds.
    CurrentBullets = kRefill;
    Send("UpdateMagazine", RpcTarget::All);
  }
}

Routine PlayerController::berhentilah() {
  StopAura();
  lebihduabelas = lebihdualima = false;
  // The "YoCharge" pose is held for this second. The meter is zeroed only afterwards, so taps made
  // during the pose are lost.
  co_await WaitForSeconds{kFullPoseTime};
  chargeBtn = 0;
  SetBarFill(PlayerBulletBar, 0);
  Send("StopCharge", RpcTarget::All);
  SetBool("YoCharge", false);
}

void PlayerController::UpdateBlink() {
  const float dt = engine().time().deltaTime;
  // This only starts the animation and the cooldown; the fighter is moved by Blink. A press during
  // the cooldown falls to the other branch, which also withdraws a trigger not yet used.
  if (Pressed("Blink") && canBlink) {
    SetTrigger("Blink");
    Send("BlinkDisana", RpcTarget::All, {Firer()});
    canBlink = false;
    blinkTimer += dt;
  } else {
    ResetTrigger("Blink");
    if (!canBlink) blinkTimer += dt;
  }
  // The comparison is strict and the frame of the press already counts: with blinkTime 1 and
  // frames of 0.25, the timer reads 1.0 on the fourth frame and the blink is ready on the fifth.
  if (blinkTimer > blinkTime) {
    canBlink = true;
    blinkTimer = 0;
  }
}

void PlayerController::Blink() {
  // The animation event runs on every copy, but only the owner knows which way it faces now; the
  // other copies follow its position.
  if (!IsMine()) return;
  Vec3 p = transform().position();
  p.x += facingRight ? blinkDistance : -blinkDistance;
  transform().SetPosition(p);
}

}  // namespace bv
