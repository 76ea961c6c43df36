// Moves the other clients' copies of an object after its owner: the owner streams the position
// and the local scale (the facing of a side-view fighter); a copy plays the samples back a little
// behind, moving from one to the next, so it keeps to the owner's path however unevenly the
// samples arrive. A jump further than snapDistance (a respawn) is made at once.
#pragma once

#include <deque>

#include "platform/net/view.h"

namespace bv {

class NetworkTransform : public Behaviour {
  BV_BEHAVIOUR(NetworkTransform)
 public:
  bool syncPosition = true;
  bool syncScale = true;
  float delay = 0.05f;     // seconds a copy plays behind the samples it has received
  float snapDistance = 3;  // a sample further than this from the one before is jumped to
  static void Describe(Fields<NetworkTransform>& f) {
    f.Field("syncPosition", &NetworkTransform::syncPosition)
        .Field("syncScale", &NetworkTransform::syncScale)
        .Field("delay", &NetworkTransform::delay)
        .Field("snapDistance", &NetworkTransform::snapDistance);
  }

  void Awake() override;
  void Update() override;

 private:
  struct Sample {
    double time = 0;  // game time it is played at, before the delay
    Vec3 position, scale;
  };
  void Take(Vec3 position, Vec3 scale);
  void Apply(const Sample& s);

  Ref<NetworkView> view_;
  std::deque<Sample> samples_;  // oldest first; the front one is where the copy last was
};

}  // namespace bv
