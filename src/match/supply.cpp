/*
 * Implements a crate that hands out health or ammunition. Start draws its amount and sets its end;
 * on contact with a fighter the crate only plays a sound and removes itself, while the fighter
 * reads kind and amount through Restock.
 */
#include "match/supply.h"

#include "audio/audio_manager.h"
#include "platform/core/dump.h"
#include "platform/physics/physics.h"

namespace bv {

bool FieldCodec<SupplyType>::Read(const Json& j, SupplyType& v, LoadContext& ctx) {
  if (j == "Ammo" || j == 0) {
    v = SupplyType::Ammo;
  } else if (j == "Potion" || j == 1) {
    v = SupplyType::Potion;
  } else {
    // Any other value is reported and leaves v as it was.
    ctx.Error("\"Ammo\" or \"Potion\"", j);
    return false;
  }
  return true;
}

int DrawIncreaseAmount(SupplyType type, Random& rng) {
  // Range leaves out its upper end, so 40 yields at most 39 and 10 at most 9.
  return type == SupplyType::Potion ? rng.Range(10, 40) : rng.Range(5, 10);
}

void Supply::Describe(Fields<Supply>& f) {
  f.Field("supplyType", &Supply::type)
      .Field("LifeTime", &Supply::LifeTime)
      .Field("IncreaseAmount", &Supply::IncreaseAmount);
}

void Supply::Start() {
  // Replaces whatever IncreaseAmount the data gave.
  IncreaseAmount = DrawIncreaseAmount(type, engine().random());
  engine().Destroy(&gameObject(), LifeTime);
}

void Supply::OnCollisionEnter2D(const Collision2D& c) {
  if (!c.gameObject || !(c.gameObject->CompareTag("Player") || c.gameObject->CompareTag("LocalPlayer")))
    return;
  if (auto* audio = AudioManager::instance()) audio->PlaySound("spell");
  engine().Destroy(&gameObject());
}

Restock::Kind Supply::RestockKind() const {
  switch (type) {
    case SupplyType::Potion:
      return Kind::Health;
    case SupplyType::Ammo:
      return Kind::Ammo;
  }
  // Reached only when type holds a value outside the enum.
  return Kind::None;
}

void Supply::Dump(DumpWriter& out) const {
  out.Set("type", type == SupplyType::Potion ? "Potion" : "Ammo").Set("IncreaseAmount", IncreaseAmount);
}

}  // namespace bv
