/*
 * Produces a repeatable number sequence from two 64-bit state words, which seeding fills and each
 * draw advances; both Range overloads scale one 32-bit draw.
 */
#include "platform/core/random.h"

namespace bv {

static uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

void Random::Seed(uint64_t seed) {
  // SplitMix advances seed through its reference, so the two words differ.
  s_[0] = SplitMix(seed);
  s_[1] = SplitMix(seed);
}

uint32_t Random::NextU32() {  // xorshift128+
  uint64_t a = s_[0];
  const uint64_t b = s_[1];
  s_[0] = b;
  a ^= a << 23;
  s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
  return static_cast<uint32_t>((s_[1] + b) >> 32);
}

float Random::Range(float min, float max) {
  double u = NextU32() / 4294967295.0;
  return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Scales without modulo: for Range(2, 5) the span is 3, and a draw of 0x80000000 gives 2 + 1 =
  // 3.
  return static_cast<int>(min + static_cast<int64_t>((static_cast<uint64_t>(NextU32()) * span) >> 32));
}

}  // namespace bv
