// Blending a colour over runs of canvas pixels (bytes R, G, B, A) with 0..256 weights, where 256
// replaces the pixel and 0 keeps it. Every channel becomes (d * (256 - a) + s * a) >> 8 and alpha
// stays opaque; the runs are processed four pixels at a time where SSE2 is available.
#pragma once

#include <cstdint>

namespace bv {

// One pixel by a 0..256 weight.
inline uint32_t BlendPixel(uint32_t d, uint32_t s, uint32_t a) {
  uint32_t ia = 256 - a;
  uint32_t r = ((d & 255) * ia + (s & 255) * a) >> 8;
  uint32_t g = ((d >> 8 & 255) * ia + (s >> 8 & 255) * a) >> 8;
  uint32_t b = ((d >> 16 & 255) * ia + (s >> 16 & 255) * a) >> 8;
  return r | g << 8 | b << 16 | 0xff000000u;
}

// Sets count pixels to one value.
void FillPixels(uint32_t* dst, int count, uint32_t value);
// One weight for the whole run.
void BlendRun(uint32_t* dst, int count, uint32_t rgb, int weight);
// One weight per pixel.
void BlendWeights(uint32_t* dst, const uint16_t* weights, int count, uint32_t rgb);

// Copies canvas pixels into 32-bit words 0xAARRGGBB (SDL's ARGB8888 / RGB888 layout).
void CopyToArgb(uint32_t* dst, const uint32_t* src, int count);

// How a fill turns coverage (0..1) into weights: below 0.004 nothing, and an opaque colour over
// almost full coverage replaces the pixel.
struct CoverageStyle {
  uint32_t rgb;
  float alpha;
  bool opaque;
  int Weight(float sum) const;
};

// Walks count accumulated coverage cells: adds each to the running sum (returned), clears it and
// blends the colour over the pixel by the coverage so far. With record, the weights used are
// written there too (BlendWeights with them later gives the same pixels).
float BlendCells(uint32_t* dst, float* cells, int count, float sum, const CoverageStyle& style,
                 uint16_t* record = nullptr);

// Blends the colour over count pixels by the coverage of each (not accumulated).
void BlendCoverage(uint32_t* dst, const float* coverage, int count, const CoverageStyle& style);

}  // namespace bv
