/*
 * Moves a token in one of two ways, chosen each frame by who owns it. The owner's copy turns keys
 * or stick into a body velocity, and its position goes out through the stream set up in Awake. On
 * other clients the stream's reader fills TargetPosition, and SmoothMove glides towards it. Both
 * wait for the PlayerManager on the same object to start the game, and stop when it ends.
 */
#include "sequence/player_movement_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/dump.h"
#include "platform/net/view.h"
#include "platform/physics/physics.h"
#include "sequence/duel_input.h"
#include "sequence/player_manager.h"
#include "sequence/sequence_rules.h"

namespace bv {

void PlayerMovementController::Describe(Fields<PlayerMovementController>& f) {
  f.Field("velocity", &PlayerMovementController::velocity);
}

void PlayerMovementController::Awake() {
  TargetPosition = transform().position();
  auto* v = GetComponent<NetworkView>();
  if (!v) return;
  v->AddStream(
      this, [this](StreamWriter& w) { w.Send(transform().position()); },
      [this](StreamReader& r) {
        Vec3 p = r.Receive<Vec3>();
        // Far outside the arena or not a number: a broken or hostile stream.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 100 || std::fabs(p.y) > 100)
          return;
        // A refused position leaves the previous target in place, so the copy keeps gliding to the
        // last good one.
        TargetPosition = p;
        received_ = true;
      });
}

bool PlayerMovementController::Mine() const {
  auto* v = GetComponent<NetworkView>();
  return !v || v->isMine();
}

void PlayerMovementController::Update() {
  auto* manager = GetComponent<Assets::Scripts::PlayerManager>();
  if (!manager || !manager->game_started || manager->gameEnded) return;
  if (Mine())
    CheckInput();
  else
    SmoothMove();
}

// A resting body sleeps and then misses triggers that appear over it (a pick-up laid on it, a wave
// growing onto it), so tokens stay awake on every client.
void PlayerMovementController::FixedUpdate() {
  if (auto* body = GetComponent<Rigidbody2D>()) body->WakeUp();
}

void PlayerMovementController::CheckInput() {
  auto* body = GetComponent<Rigidbody2D>();
  sequence::MoveKeys keys = sequence::HeldMoveKeys(engine());
  Vec2 stick = sequence::StickDirection(engine());
  // Held keys win over the stick, and a stick length up to 0.05 counts as rest. With no input the
  // speed is divided by 1.05 each frame, so 3 becomes about 2.86, then 2.72.
  if (body) {
    if (keys.any())
      body->SetVelocity(sequence::MoveVelocity(keys.up, keys.left, keys.down, keys.right, velocity));
    else if (stick.Length() > 0.05f)
      body->SetVelocity(sequence::StickVelocity(stick, velocity));
    else
      body->SetVelocity(body->velocity() * (1 / 1.05f));
  }
  Vec3 p = transform().position();
  Vec3 clamped{std::clamp(p.x, kMinX, kMaxX), std::clamp(p.y, kMinY, kMaxY), p.z};
  // Written only when a bound was crossed, so a token inside the arena is left to the physics
  // body.
  if (clamped.x != p.x || clamped.y != p.y) transform().SetPosition(clamped);
}

void PlayerMovementController::SmoothMove() {
  // Until a position has been read there is nothing to follow, and the copy stays where it was
  // created.
  if (!received_) return;
  // Covers 0.3 of the remaining distance each frame: 10 units away becomes 7, then 4.9.
  transform().SetPosition(Vec3::Lerp(transform().position(), TargetPosition, 0.3f));
}

void PlayerMovementController::Dump(DumpWriter& out) const {
  out.Set("velocity", velocity).Set("TargetPosition", TargetPosition);
}

}  // namespace bv
