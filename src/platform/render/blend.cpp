/*
 * Writes one colour over rows of 32-bit pixels, by a single weight, a weight per pixel or
 * fractional coverage, and also copies rows into another channel order. Where SSE2 exists, each
 * function handles whole groups first and leaves the remaining pixels to a scalar loop, so a rule
 * changed in one path must change in the other. BlendCells turns accumulating cells into weights
 * and can record them, and BlendWeights replays such a record without the cells. No function keeps
 * state between calls.
 */
#include "platform/render/blend.h"

#include <algorithm>
#include <cmath>

#include "platform/render/blend_simd.h"

namespace bv {

#if defined(__SSE2__)
using namespace blend_simd;
#endif

void FillPixels(uint32_t* dst, int count, uint32_t value) {
  int i = 0;
#if defined(__SSE2__)
  __m128i v = _mm_set1_epi32(static_cast<int>(value));
  for (; i + 8 <= count; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), v);
  }
  // Fewer than eight pixels remain here, so one store of four leaves at most three for the scalar
  // loop: a count of 15 goes 8, 4, 3.
  if (i + 4 <= count) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    i += 4;
  }
#endif
  for (; i < count; ++i) dst[i] = value;
}

void BlendRun(uint32_t* dst, int count, uint32_t rgb, int weight) {
  if (weight <= 0 || count <= 0) return;
  // Weights above 256 must stop here too, since 256 - a would wrap in the unsigned blend.
  if (weight >= 256) {
    FillPixels(dst, count, rgb | 0xff000000u);
    return;
  }
  uint32_t a = static_cast<uint32_t>(weight);
  int i = 0;
#if defined(__SSE2__)
  __m128i s16 = Spread(rgb);
  __m128i a16 = _mm_set1_epi16(static_cast<short>(a));
  for (; i + 4 <= count; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(p, Blend4(_mm_loadu_si128(p), s16, a16, a16));
  }
#endif
  for (; i < count; ++i) dst[i] = BlendPixel(dst[i], rgb, a);
}

void CopyToArgb(uint32_t* dst, const uint32_t* src, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i keep = _mm_set1_epi32(static_cast<int>(0xff00ff00u)), low = _mm_set1_epi32(0xff);
  for (; i + 4 <= count; i += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i rb =
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, low), 16), _mm_and_si128(_mm_srli_epi32(p, 16), low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_and_si128(p, keep), rb));
  }
#endif
  for (; i < count; ++i) {
    uint32_t p = src[i];
    // Red and blue trade places while green and alpha stay: 0xff112233 becomes 0xff332211.
    dst[i] = (p & 0xff00ff00u) | (p & 0xff) << 16 | (p >> 16 & 0xff);
  }
}

void BlendWeights(uint32_t* dst, const uint16_t* weights, int count, uint32_t rgb) {
  int i = 0;
#if defined(__SSE2__)
  __m128i s16 = Spread(rgb);
  for (; i + 4 <= count; i += 4) {
    __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + i));
    // The load zeroes the upper eight bytes, so the full mask 0xffff means that all four weights
    // are zero.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(w, _mm_setzero_si128())) == 0xffff) continue;
    // Repeats each weight over the four 16-bit channels of its pixel: w0 w0 w1 w1 and so on here,
    // then w0 four times and w1 four times in the low half.
    __m128i pairs = _mm_unpacklo_epi16(w, w);
    __m128i* p = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(p, Blend4(_mm_loadu_si128(p), s16, _mm_unpacklo_epi32(pairs, pairs),
                               _mm_unpackhi_epi32(pairs, pairs)));
  }
#endif
  for (; i < count; ++i)
    if (weights[i]) dst[i] = BlendPixel(dst[i], rgb, weights[i]);
}

}  // namespace bv

namespace bv {

// The sign of the sum is dropped, so cells that accumulate to -0.5 cover as much as 0.5. The
// thresholds are repeated in BlendCells and CoverageWeights and must agree with these.
int CoverageStyle::Weight(float sum) const {
  float cov = std::min(1.0f, std::fabs(sum));
  if (cov < 0.004f) return 0;
  // Without this, coverage 0.998 at alpha 1 would truncate to 255 and let a trace of the old pixel
  // through.
  if (opaque && cov > 0.996f) return 256;
  return static_cast<int>(cov * alpha * 256.0f);
}

// With sum 0 and alpha 1, cells 0.5, 0, -0.5 give weights 128, 128, 0. Passing the returned sum to
// the next call continues the same row.
float BlendCells(uint32_t* dst, float* cells, int count, float sum, const CoverageStyle& style,
                 uint16_t* record) {
  int i = 0;
#if defined(__SSE2__)
  __m128i s16 = Spread(style.rgb);
  __m128 carry = _mm_set1_ps(sum);
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 one = _mm_set1_ps(1.0f), low = _mm_set1_ps(0.004f), high = _mm_set1_ps(0.996f);
  const __m128 alpha = _mm_set1_ps(style.alpha), scale = _mm_set1_ps(256.0f);
  // Never matches when the colour is not opaque.
  const __m128i full = _mm_set1_epi32(style.opaque ? 256 : -1);
  const __m128i solid = _mm_set1_epi32(static_cast<int>(style.rgb | 0xff000000u));
  const __m128 fullMask = style.opaque ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps();
  for (; i + 4 <= count; i += 4) {
    __m128 v = _mm_loadu_ps(cells + i);
    // Cleared before the early exits below, so cells are reset even where nothing is drawn.
    _mm_storeu_ps(cells + i, _mm_setzero_ps());
    // Running sum within the four cells, then the sum carried in.
    v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
    // Cells 1, 2, 3, 4 are 1, 3, 5, 7 after the first shift and 1, 3, 6, 10 after this one.
    v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)));
    v = _mm_add_ps(v, carry);
    carry = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    __m128 cov = _mm_min_ps(_mm_and_ps(v, absMask), one);
    // Truncates like the cast in Weight; a rounding conversion would make grouped pixels differ
    // from the tail.
    __m128i w = _mm_cvttps_epi32(_mm_mul_ps(_mm_mul_ps(cov, alpha), scale));
    __m128i isFull = _mm_castps_si128(_mm_and_ps(_mm_cmpgt_ps(cov, high), fullMask));
    w = _mm_or_si128(_mm_andnot_si128(isFull, w), _mm_and_si128(isFull, full));
    w = _mm_andnot_si128(_mm_castps_si128(_mm_cmplt_ps(cov, low)), w);
    // Stored ahead of the shortcuts, so the record also holds the 0 and 256 weights.
    if (record) _mm_storel_epi64(reinterpret_cast<__m128i*>(record + i), _mm_packs_epi32(w, w));
    __m128i* p = reinterpret_cast<__m128i*>(dst + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(w, full)) == 0xffff) {
      _mm_storeu_si128(p, solid);
      continue;
    }
    __m128i w16 = _mm_packs_epi32(w, w);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(w16, _mm_setzero_si128())) == 0xffff) continue;
    __m128i pairs = _mm_unpacklo_epi16(w16, w16);
    _mm_storeu_si128(p, Blend4(_mm_loadu_si128(p), s16, _mm_unpacklo_epi32(pairs, pairs),
                               _mm_unpackhi_epi32(pairs, pairs)));
  }
  // The last lane's total carries on into the scalar tail.
  sum = _mm_cvtss_f32(carry);
#endif
  for (; i < count; ++i) {
    sum += cells[i];
    cells[i] = 0;
    int a = style.Weight(sum);
    if (record) record[i] = static_cast<uint16_t>(a);
    if (a) dst[i] = BlendPixel(dst[i], style.rgb, static_cast<uint32_t>(a));
  }
  return sum;
}

void BlendCoverage(uint32_t* dst, const float* coverage, int count, const CoverageStyle& style) {
  int i = 0;
#if defined(__SSE2__)
  __m128i s16 = Spread(style.rgb);
  CoverageWeights weights(style.alpha, style.opaque);
  for (; i + 4 <= count; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(dst + i);
    // Groups are stored even at zero weight, which keeps the colour because d * 256 >> 8 is d.
    _mm_storeu_si128(p, BlendByWeights(_mm_loadu_si128(p), s16, weights(_mm_loadu_ps(coverage + i))));
  }
#endif
  for (; i < count; ++i)
    if (int a = style.Weight(coverage[i])) dst[i] = BlendPixel(dst[i], style.rgb, static_cast<uint32_t>(a));
}

}  // namespace bv
