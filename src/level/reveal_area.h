// A hidden platform: the reveal area shows it when this client's own fighter comes near, and the
// platform sinks away once the fighter leaves it while its animation is in "kareg".
#pragma once

#include "level/local_presence.h"
#include "platform/core/engine.h"

namespace bv {

class Animator;

class scriptutkmenampakan : public Behaviour {
  BV_BEHAVIOUR(scriptutkmenampakan)
 public:
  bool munculed = false;
  Ref<GameObject> inilah;  // the object shown and hidden

  static void Describe(Fields<scriptutkmenampakan>& f);

  void Start() override { munculed = false; }
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void Dump(DumpWriter& out) const override;
};

// On the platform inside a reveal area.
class platformpolaeh : public Behaviour {
  BV_BEHAVIOUR(platformpolaeh)
 public:
  Ref<scriptutkmenampakan> Geo;  // on this object or its nearest ancestor
  Ref<Animator> anima;           // the first on the platform or its children

  void Start() override;
  void OnDisable() override { presence_.Clear(); }
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;

 private:
  LocalPresence presence_;
};

}  // namespace bv
