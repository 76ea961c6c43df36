// The four-pixel SSE2 steps of blending, shared by the canvas's blending loops. Internal.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace bv::blend_simd {

// Two pixels in 16-bit lanes; the products stay below 2^16 because d, s <= 255 and a <= 256.
inline __m128i Mix(__m128i d16, __m128i s16, __m128i a16) {
  __m128i ia16 = _mm_sub_epi16(_mm_set1_epi16(256), a16);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d16, ia16), _mm_mullo_epi16(s16, a16)), 8);
}

inline __m128i Blend4(__m128i d, __m128i s16, __m128i alo, __m128i ahi) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = Mix(_mm_unpacklo_epi8(d, zero), s16, alo);
  __m128i hi = Mix(_mm_unpackhi_epi8(d, zero), s16, ahi);
  return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xff000000u)));
}

inline __m128i Spread(uint32_t rgb) {
  return _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(rgb | 0xff000000u)), _mm_setzero_si128());
}

// Weights of four pixels from their coverage as CoverageStyle gives them, set up once for a colour.
struct CoverageWeights {
  explicit CoverageWeights(float alpha, bool opaque)
      : alpha(_mm_set1_ps(alpha)),
        full(_mm_set1_epi32(opaque ? 256 : -1)),
        fullMask(opaque ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps()) {}
  __m128i operator()(__m128 cov) const {
    cov = _mm_min_ps(cov, _mm_set1_ps(1.0f));
    __m128i w = _mm_cvttps_epi32(_mm_mul_ps(_mm_mul_ps(cov, alpha), _mm_set1_ps(256.0f)));
    __m128i isFull = _mm_castps_si128(_mm_and_ps(_mm_cmpgt_ps(cov, _mm_set1_ps(0.996f)), fullMask));
    w = _mm_or_si128(_mm_andnot_si128(isFull, w), _mm_and_si128(isFull, full));
    return _mm_andnot_si128(_mm_castps_si128(_mm_cmplt_ps(cov, _mm_set1_ps(0.004f))), w);
  }
  __m128 alpha;
  __m128i full;
  __m128 fullMask;
};

// Four pixels blended by four 32-bit weights.
inline __m128i BlendByWeights(__m128i d, __m128i s16, __m128i w) {
  __m128i w16 = _mm_packs_epi32(w, w);
  __m128i pairs = _mm_unpacklo_epi16(w16, w16);
  return Blend4(d, s16, _mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs));
}

}  // namespace bv::blend_simd
#endif
