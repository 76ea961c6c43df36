// Seedable engine random numbers (the same seed gives the same game).
#pragma once

#include <cstdint>

namespace bv {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  // Both ends included.
  float Range(float min, float max);
  // Upper end excluded; returns min when max <= min.
  int Range(int min, int max);
  float value() { return Range(0.0f, 1.0f); }

 private:
  uint64_t s_[2];
};

}  // namespace bv
