// In offline play, drops a copy of `destroydia` at `dimana` after `intnya` seconds and then every
// 15 seconds. Online it does nothing.
#pragma once

#include "platform/core/engine.h"

namespace bv {

class luncurkan : public Behaviour {
  BV_BEHAVIOUR(luncurkan)
 public:
  static constexpr float kPeriod = 15;

  TemplateRef destroydia;
  Ref<Transform> dimana;
  float intnya = 0;

  static void Describe(Fields<luncurkan>& f);

  void Start() override;
  void luncurnya();

 private:
  Routine Repeat();
};

}  // namespace bv
