// A spring trap: when this client's own fighter steps into its area it shows its set-off look,
// fires its animator trigger and plays its sound. The damage comes from the tag of its damaging
// part ("Ranjau", "Ranjau1", "Ranjau5", "Ranjau10"), which the fighter reads.
#pragma once

#include <string>

#include "level/show_hide.h"

namespace bv {

class Animator;

class ranjau : public ShowHideHazard {
  BV_BEHAVIOUR(ranjau)
 public:
  bool tipepalu = false;  // a hammer: plays "palu"
  bool tipesken = false;  // plays "sken"
  std::string isiranjau;  // the animator trigger fired when set off
  Ref<Animator> animataw;

  static void Describe(Fields<ranjau>& f);

  void Start() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
};

// A box that changes its look while this client's own fighter stands on it.
class ubahbox : public ShowHideHazard {
  BV_BEHAVIOUR(ubahbox)
 public:
  static void Describe(Fields<ubahbox>& f) { DescribeLook(f); }

  void Start() override { munculed = false; }
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
};

}  // namespace bv
