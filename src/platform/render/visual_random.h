// Noise for looks only (particles, trails): its own small generator, seeded from the object's id, so
// visual effects never shift the game's random sequence.
#pragma once

#include <cstdint>

namespace bv {

class VisualRandom {
 public:
  // Seeds from the object's id the first time; later calls go on with the sequence.
  void SeedOnce(uint64_t objectId) {
    if (state_ == 0) state_ = static_cast<uint32_t>(objectId * 2654435761u) | 1u;
  }
  // A value in [lo, hi).
  float Range(float lo, float hi) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return lo + (hi - lo) * static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  uint32_t state_ = 0;
};

}  // namespace bv
