// The scoreboard text: one line per player, most kills first.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bv {

// Per-player property keys of the match counters.
inline constexpr const char* kPlayerKills = "Kills";
inline constexpr const char* kPlayerDeath = "Death";

struct ScoreRow {
  std::string nick;
  std::optional<int> kills;  // absent until the player's properties arrive
  std::optional<int> death;
};

// Rows in player-list order -> "nick Kills : k Deaths : d\n" per player, ordered by kills, highest
// first, ties in list order, players without kills last. A missing value shows as nothing.
std::string ScoreboardText(const std::vector<ScoreRow>& players);

}  // namespace bv
