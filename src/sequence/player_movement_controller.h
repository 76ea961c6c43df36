// Steers the duel token: the owner moves it with the duel's controls inside the arena and streams
// its position; other clients glide their copy towards the last position read.
#pragma once

#include "platform/core/engine.h"

namespace bv {
class StreamReader;
class StreamWriter;
}  // namespace bv

namespace bv {

class PlayerMovementController : public Behaviour {
  BV_BEHAVIOUR(PlayerMovementController)
 public:
  float velocity = 3;  // units per second
  Vec3 TargetPosition;

  // The arena the owner's token stays in.
  static constexpr float kMinX = -17, kMaxX = 17, kMinY = -13, kMaxY = 13.4f;

  static void Describe(Fields<PlayerMovementController>& f);

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void CheckInput();
  void SmoothMove();
  void Dump(DumpWriter& out) const override;

 private:
  bool Mine() const;
  bool received_ = false;
};

}  // namespace bv
