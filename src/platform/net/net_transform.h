// Moves the other clients' copies of an object after its owner: the owner streams the position
// and the local scale (the facing of a side-view fighter), the copies glide to what they read.
#pragma once

#include "platform/net/view.h"

namespace bv {

class NetworkTransform : public Behaviour {
  BV_BEHAVIOUR(NetworkTransform)
 public:
  bool syncPosition = true;
  bool syncScale = true;
  float smoothing = 15;    // how fast a copy closes the gap, per second
  float snapDistance = 3;  // a copy further away than this jumps
  static void Describe(Fields<NetworkTransform>& f) {
    f.Field("syncPosition", &NetworkTransform::syncPosition)
        .Field("syncScale", &NetworkTransform::syncScale)
        .Field("smoothing", &NetworkTransform::smoothing)
        .Field("snapDistance", &NetworkTransform::snapDistance);
  }

  void Awake() override;
  void Update() override;

 private:
  Ref<NetworkView> view_;
  bool hasTarget_ = false;
  Vec3 target_{};
};

}  // namespace bv
