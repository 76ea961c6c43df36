// A cannon that fires one ball, 0.4 s after this client's own fighter walks into its range, in the
// direction it faces (its horizontal scale). Leaving the range arms it again.
#pragma once

#include "level/show_hide.h"

namespace bv {

class cannon : public ShowHideHazard {
  BV_BEHAVIOUR(cannon)
 public:
  static constexpr float kFireDelay = 0.4f;

  TemplateRef peluru;          // the ball; carries BulletCannon
  Ref<Transform> peluruletak;  // the muzzle
  bool telahtiba = true;       // armed

  static void Describe(Fields<cannon>& f);

  void Start() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
  void Dump(DumpWriter& out) const override;
  Routine Fire();
};

}  // namespace bv
