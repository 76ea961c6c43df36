/*
 * Places boxes greedily by priority, lifting each until it clears those already placed. Equal
 * priorities keep their input order, and lifts are returned by input index.
 */
#include "player/label_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bv {

bool LabelsOverlap(Vec2 a, Vec2 sa, Vec2 b, Vec2 sb) {
  // Compares doubled centre distances with summed sizes; the strict test lets boxes touch at the
  // edges.
  return std::fabs(a.x - b.x) * 2 < sa.x + sb.x && std::fabs(a.y - b.y) * 2 < sa.y + sb.y;
}

std::vector<float> StackLabels(const std::vector<LabelBox>& labels, float gap) {
  std::vector<size_t> order(labels.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return labels[a].priority < labels[b].priority; });
  std::vector<float> lift(labels.size(), 0);
  std::vector<size_t> placed;
  for (size_t i : order) {
    const LabelBox& l = labels[i];
    Vec2 at = l.center;
    // Each move lifts the label above one placed box, so it moves at most once per box.
    for (size_t round = 0; round <= placed.size(); ++round) {
      bool hit = false;
      float top = 0;
      for (size_t j : placed) {
        Vec2 c = labels[j].center + Vec2{0, lift[j]};
        if (!LabelsOverlap(at, l.size, c, labels[j].size)) continue;
        top = hit ? std::max(top, c.y + labels[j].size.y * 0.5f) : c.y + labels[j].size.y * 0.5f;
        hit = true;
      }
      if (!hit) break;
      // Clears the highest box hit: two labels 0.48 high on one centre with a gap of 0.04 give
      // 0.24 + 0.04 + 0.24 = 0.52.
      at.y = top + gap + l.size.y * 0.5f;
    }
    lift[i] = at.y - l.center.y;
    placed.push_back(i);
  }
  return lift;
}

}  // namespace bv
