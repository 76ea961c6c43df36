// A panel that buttons open and close (the settings screen over the level select, its quit prompt).
#pragma once

#include "platform/core/engine.h"

namespace bv {

class ScreenPanel : public Behaviour {
  BV_BEHAVIOUR(ScreenPanel)
 public:
  static void Describe(Fields<ScreenPanel>& f);
  void Open() { gameObject().SetActive(true); }
  void Close() { gameObject().SetActive(false); }
  void Toggle() { gameObject().SetActive(!gameObject().activeSelf()); }
};

}  // namespace bv
