// A breakable object: a projectile or a heavy trap part entering its trigger bursts it into
// flying pieces, and it stays gone for the rest of the scene.
#pragma once

#include <string_view>

#include "platform/core/engine.h"

namespace bv {

class breakableobject : public Behaviour {
  BV_BEHAVIOUR(breakableobject)
 public:
  TemplateRef brokenbits;  // every direct child carries a 2D rigid body

  static void Describe(Fields<breakableobject>& f) { f.Field("brokenbits", &breakableobject::brokenbits); }

  static bool BreaksOn(std::string_view tag);
  void OnTriggerEnter2D(Collider2D& other) override;
  void Break();

 private:
  bool broken_ = false;
};

}  // namespace bv
