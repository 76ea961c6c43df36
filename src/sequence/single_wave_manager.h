// A wave of one letter: it grows and fades for its life time, and forces its letter on the
// opponent's token it reaches (never on its sender's).
#pragma once

#include <vector>

#include "platform/net/net_behaviour.h"

namespace bv {

class SingleWaveManager : public NetBehaviour {
  BV_BEHAVIOUR(SingleWaveManager)
 public:
  float timeSinceCreation = 0;
  float waveTimeOfLife = 1.5f;

  static void Describe(Fields<SingleWaveManager>& f);

  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void Dump(DumpWriter& out) const override;

 private:
  // Tokens this wave already reached: its growing area re-enters them, and one wave gives its
  // letter once.
  std::vector<Ref<GameObject>> reached_;
};

}  // namespace bv
