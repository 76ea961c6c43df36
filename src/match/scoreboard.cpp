/*
 * Builds the text by sorting pointers to the rows, so the caller's list keeps its order and no row
 * is copied.
 */
#include "match/scoreboard.h"

#include <algorithm>

namespace bv {

std::string ScoreboardText(const std::vector<ScoreRow>& players) {
  std::vector<const ScoreRow*> order;
  for (auto& p : players) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(), [](const ScoreRow* a, const ScoreRow* b) {
    // A row with kills goes before one without, and two without compare equal: 2, none, 5 comes
    // out as 5, 2, none.
    if (!a->kills || !b->kills) return a->kills.has_value() && !b->kills.has_value();
    return *a->kills > *b->kills;
  });
  std::string text;
  for (const ScoreRow* p : order) {
    text += p->nick + " Kills : ";
    if (p->kills) text += std::to_string(*p->kills);
    text += " Deaths : ";
    if (p->death) text += std::to_string(*p->death);
    text += "\n";
  }
  return text;
}

}  // namespace bv
