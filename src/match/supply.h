// A supply crate: restores health or ammunition to the fighter that touches it, then goes away.
// The fighter's own contact handling reads `type` and `IncreaseAmount`, as a Restock.
#pragma once

#include <cstdint>

#include "level/fighter_contact.h"
#include "platform/core/engine.h"

namespace bv {

enum class SupplyType : int32_t { Ammo = 0, Potion = 1 };

// "Ammo" / "Potion" or 0 / 1 in data.
template <>
struct FieldCodec<SupplyType> {
  static bool Read(const Json& j, SupplyType& v, LoadContext& ctx);
  static Json Write(SupplyType v) { return v == SupplyType::Potion ? "Potion" : "Ammo"; }
};

// What a crate of this type restores: Potion 10..39, Ammo 5..9 (both ends included).
int DrawIncreaseAmount(SupplyType type, Random& rng);

class Supply : public Behaviour, public Restock {
  BV_BEHAVIOUR(Supply)
 public:
  // In data the type is "supplyType": "type" names the component itself.
  SupplyType type = SupplyType::Ammo;
  float LifeTime = 10;
  int IncreaseAmount = 0;
  static void Describe(Fields<Supply>& f);

  void Start() override;
  void OnCollisionEnter2D(const Collision2D& c) override;
  void Dump(DumpWriter& out) const override;
  Kind RestockKind() const override;
  int32_t RestockAmount() const override { return IncreaseAmount; }
};

}  // namespace bv
