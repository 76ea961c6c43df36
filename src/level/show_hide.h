// The look shared by cannons, traps and boxes: `muncul` while set off, `tdkmuncul` while idle,
// refreshed every frame from `munculed`, and the reset that makes the hazard idle again two
// seconds after this client's own fighter has left its area.
#pragma once

#include "level/local_presence.h"
#include "platform/core/engine.h"

namespace bv {

class ShowHideHazard : public Behaviour {
 public:
  static constexpr float kResetDelay = 2;

  Ref<GameObject> muncul;     // shown while set off
  Ref<GameObject> tdkmuncul;  // shown while idle
  bool munculed = false;

  void Update() override;
  void OnDisable() override { presence_.Clear(); }
  void Dump(DumpWriter& out) const override;

 protected:
  template <class T>
  static void DescribeLook(Fields<T>& f) {
    f.Field("muncul", &T::muncul).Field("tdkmuncul", &T::tdkmuncul).Field("munculed", &T::munculed);
  }
  // Started by name on every exit and never cancelled: a fighter back inside within the delay still
  // sees the hazard go idle when the first reset ends.
  void StartReset();
  Routine Reset();

  LocalPresence presence_;
};

}  // namespace bv
