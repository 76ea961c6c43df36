// Keeps the overhead labels of fighters standing close from covering each other: labels are placed
// in order of priority (this player's own first, then the nearest to it), each at its natural place
// unless that covers one already placed, then stacked just above the one it would cover.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace bv {

struct LabelBox {
  Vec2 center;         // where the label sits by itself, world units
  Vec2 size;           // world units
  float priority = 0;  // lower is placed first and never moves for a later one
};

// How far up each label goes (same order as the input), world units; zero for most.
std::vector<float> StackLabels(const std::vector<LabelBox>& labels, float gap);

// Whether two placed labels cover each other.
bool LabelsOverlap(Vec2 centerA, Vec2 sizeA, Vec2 centerB, Vec2 sizeB);

}  // namespace bv
