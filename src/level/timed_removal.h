// Effects and debris that remove themselves a while after they start; and the rope's grab point.
#pragma once

#include "platform/core/engine.h"

namespace bv {

class DestroyByTime : public Behaviour {
  BV_BEHAVIOUR(DestroyByTime)
 public:
  float destroyTime = 0.3f;
  static void Describe(Fields<DestroyByTime>& f) { f.Field("destroyTime", &DestroyByTime::destroyTime); }
  void Start() override { engine().Destroy(&gameObject(), destroyTime); }
};

class DestroyGameObject : public Behaviour {
  BV_BEHAVIOUR(DestroyGameObject)
 public:
  float timeToDestroy = 0;
  static void Describe(Fields<DestroyGameObject>& f) {
    f.Field("timeToDestroy", &DestroyGameObject::timeToDestroy);
  }
  void Start() override { engine().Destroy(&gameObject(), timeToDestroy); }
};

// On the rope's line: where the rope holds, written when it attaches. Nothing reads it.
class roperatio : public Behaviour {
  BV_BEHAVIOUR(roperatio)
 public:
  Vec3 grabPos{};
  float ratio = 0;
  static void Describe(Fields<roperatio>& f) {
    f.Field("grabPos", &roperatio::grabPos).Field("ratio", &roperatio::ratio);
  }
};

}  // namespace bv
