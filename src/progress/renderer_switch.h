// The settings screen's choice of how a window draws, kept in the preference kRendererKey: on the
// graphics card (the default) or with the software canvas. The window reads it when it opens, so
// a change applies from the next start.
#pragma once

#include "platform/core/engine.h"

namespace bv {

class RendererSwitch : public Behaviour {
  BV_BEHAVIOUR(RendererSwitch)
 public:
  Ref<GameObject> markGpu, markSoftware;
  static void Describe(Fields<RendererSwitch>& f);
  void Start() override { Mark(); }
  void SetGpu() { Set("gpu"); }
  void SetSoftware() { Set("software"); }

 private:
  void Set(const char* value);
  void Mark();
};

}  // namespace bv
