/*
 * Draws the landing points and the kinds of crates for one drop, using only its arguments and the
 * random source passed in.
 */
#include "match/supply_drops.h"

#include <algorithm>

namespace bv {

std::vector<Vec2> PickDropPoints(const std::vector<Vec2>& dropPoints, int dropAmount, Random& rng) {
  std::vector<Vec2> candidates = dropPoints;
  std::vector<Vec2> chosen;
  for (int i = 0; i < dropAmount && !candidates.empty(); ++i) {
    int pick = rng.Range(0, static_cast<int>(candidates.size()));
    Vec2 p = candidates[static_cast<size_t>(pick)];
    // A chosen point stays a candidate until it is drawn again. With points A and B and three
    // drops, draws of A, A, B go: A is taken; A repeats, is erased and B replaces it; B repeats,
    // leaves no candidates and is kept, giving A, B, B.
    if (std::find(chosen.begin(), chosen.end(), p) != chosen.end()) {
      candidates.erase(candidates.begin() + pick);
      // A level with fewer points than crates: the last point stays as it is.
      if (candidates.empty()) {
        chosen.push_back(p);
        break;
      }
      p = candidates[static_cast<size_t>(rng.Range(0, static_cast<int>(candidates.size())))];
    }
    chosen.push_back(p);
  }
  return chosen;
}

std::vector<int> PickSupplyIndexes(int templateCount, int dropAmount, Random& rng) {
  std::vector<int> out;
  if (templateCount <= 0) return out;
  for (int i = 0; i < dropAmount; ++i) out.push_back(rng.Range(0, templateCount));
  return out;
}

}  // namespace bv
