// The core of the canvas's exact-area rasterising: each edge adds the signed area it covers to the
// cells of accumulation rows, and a running sum along a row then gives every pixel's coverage.
// Internal to the canvas and its stamps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace bv::coverage {

// The unit circle in n points as the circle builders use it (point i at angle 2 pi i / n), or null
// when n is outside the table.
constexpr int kMaxTableSegments = 72;
const Vec2* UnitCircle(int n);

// Each file that rasterises gets its own copy, so the hot loops inline as they did in one file.
namespace {

// floor and ceil of values well within the int range, without a call where SSE4.1 is not assumed.
inline int FloorInt(float v) {
  int i = static_cast<int>(v);
  return i - (v < static_cast<float>(i));
}
inline int CeilInt(float v) {
  int i = static_cast<int>(v);
  return i + (v > static_cast<float>(i));
}

// Adds the signed area that segment p0-p1 covers to each cell of the accumulation rows; a running
// sum along a row then gives the coverage of every pixel. x must be within [0, w].
// The accumulation rows and, per row, one bit for each block of cells that holds a value, so that the
// fill pass walks only those cells and fills the runs between them at once.
struct Cells {
  float* acc;  // rows lo..hi-1 of the area
  uint64_t* marks;
  int stride, words, lo, hi, h;
  static constexpr int kBlockShift = 2;
  static constexpr int kBlock = 1 << kBlockShift;

  void Mark(uint64_t* m, int i0, int i1) {
    int b0 = i0 >> kBlockShift, b1 = i1 >> kBlockShift;
    for (int wi = b0 >> 6; wi <= b1 >> 6; ++wi) {
      uint64_t bits = ~uint64_t{0};
      if (wi == b0 >> 6) bits &= ~uint64_t{0} << (b0 & 63);
      if (wi == b1 >> 6) bits &= ~uint64_t{0} >> (63 - (b1 & 63));
      m[wi] |= bits;
    }
  }
};

// Adds the area left of the piece of an edge within one row, from xa to xb (both in [0, w] up to
// rounding, so truncation is the floor), to the row's cells; returns the first and last cell.
inline void Cover(float* row, float xa, float xb, float dd, int& first, int& last) {
  float x0 = std::min(xa, xb), x1 = std::max(xa, xb);
  int i0 = static_cast<int>(std::max(x0, 0.0f));
  first = i0;
  if (x1 <= static_cast<float>(i0 + 1)) {
    float xm = 0.5f * (xa + xb) - i0;
    row[i0] += dd * (1 - xm);
    row[i0 + 1] += dd * xm;
    last = i0 + 1;
    return;
  }
  int i1 = CeilInt(x1);
  float s = 1 / (x1 - x0);
  float f0 = x0 - i0;
  float a0 = 0.5f * s * (1 - f0) * (1 - f0);
  float f1 = x1 - (i1 - 1);
  float am = 0.5f * s * f1 * f1;
  row[i0] += dd * a0;
  if (i1 == i0 + 2) {
    row[i0 + 1] += dd * (1 - a0 - am);
  } else {
    float a1 = s * (1.5f - f0);
    row[i0 + 1] += dd * (a1 - a0);
    for (int i = i0 + 2; i < i1 - 1; ++i) row[i] += dd * s;
    float a2 = a1 + (i1 - i0 - 3) * s;
    row[i1 - 1] += dd * (1 - a2 - am);
  }
  row[i1] += dd * am;
  last = i1;
}

inline void Accumulate(Cells& cells, Vec2 p0, Vec2 p1, float sign) {
  if (p0.y == p1.y) return;
  float dir = sign;
  if (p0.y > p1.y) {
    std::swap(p0, p1);
    dir = -dir;
  }
  float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
  int y0 = std::max(FloorInt(std::max(p0.y, 0.0f)), cells.lo);
  int y1 = std::min(CeilInt(std::min(p1.y, static_cast<float>(cells.h))), cells.hi);
  if (y0 >= y1) return;
  float* row = cells.acc + static_cast<size_t>(y0 - cells.lo) * cells.stride;
  uint64_t* m = cells.marks + static_cast<size_t>(y0 - cells.lo) * cells.words;
  // Each row's piece starts where the last one ended (the same sums, made once).
  float ya = std::max(static_cast<float>(y0), p0.y);
  float xa = p0.x + (ya - p0.y) * dxdy;
  // A short edge marks the same few blocks on each of its rows: a block marked where this row's
  // piece does not reach only costs a walk over zero cells.
  // (A margin of a cell each side covers rounding.)
  int c0 = static_cast<int>(std::max(std::min(p0.x, p1.x) - 1, 0.0f)) >> Cells::kBlockShift;
  int c1 = static_cast<int>(std::max(p0.x, p1.x) + 2) >> Cells::kBlockShift;
  if (c1 - c0 <= 3 && c0 >> 6 == c1 >> 6) {
    uint64_t bits = (~uint64_t{0} >> (63 - (c1 - c0))) << (c0 & 63);
    uint64_t* mw = m + (c0 >> 6);
    for (int y = y0; y < y1; ++y, row += cells.stride, mw += cells.words) {
      float yb = std::min(static_cast<float>(y + 1), p1.y);
      float xb = p0.x + (yb - p0.y) * dxdy;
      *mw |= bits;
      int first, last;
      Cover(row, xa, xb, (yb - ya) * dir, first, last);
      ya = yb;
      xa = xb;
    }
    return;
  }
  for (int y = y0; y < y1; ++y, row += cells.stride, m += cells.words) {
    float yb = std::min(static_cast<float>(y + 1), p1.y);
    float xb = p0.x + (yb - p0.y) * dxdy;
    float dy = yb - ya;
    if (dy > 0) {
      int first, last;
      Cover(row, xa, xb, dy * dir, first, last);
      cells.Mark(m, first, last);
    }
    ya = yb;
    xa = xb;
  }
}

// Splits a segment where it crosses x = 0 and x = w and clamps the pieces into [0, w]: what lies
// left of the area still counts in every pixel to its right.
template <class Edge>
void ClipToSides(std::vector<Edge>& out, int w, Vec2 p, Vec2 q, float sign) {
  float ts[4] = {0, 1, 1, 1};
  int n = 1;
  float dx = q.x - p.x;
  if (dx != 0) {
    for (float edge : {0.0f, static_cast<float>(w)}) {
      float t = (edge - p.x) / dx;
      if (t > 0 && t < 1) ts[n++] = t;
    }
  }
  ts[n++] = 1;
  for (int i = 1; i < n; ++i)  // at most four entries
    for (int j = i; j > 0 && ts[j - 1] > ts[j]; --j) std::swap(ts[j - 1], ts[j]);
  auto at = [&](float t) {
    Vec2 v = p + (q - p) * t;
    v.x = std::clamp(v.x, 0.0f, static_cast<float>(w));
    return v;
  };
  for (int i = 0; i + 1 < n; ++i)
    if (ts[i + 1] > ts[i]) out.push_back({at(ts[i]), at(ts[i + 1]), sign});
}

}  // namespace

}  // namespace bv::coverage
