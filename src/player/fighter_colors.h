// The five fighter colours and which player wears which. A colour is a function of the room's player
// list alone, so every client, a late joiner too, gives a player the same one: players in join order
// (actor number) each take the colour of their actor number, or the next one still free.
#pragma once

#include <array>
#include <vector>

#include "platform/core/math.h"
#include "platform/net/value.h"

namespace bv {

class Engine;

inline constexpr int kFighterColors = 5;

struct FighterColor {
  Color body;   // the figure, the name and the health bar
  Color light;  // a hit's flash and the name's brighter cut
  Color dark;   // the head band and the death burst's outline
};

const std::array<FighterColor, kFighterColors>& FighterPalette();

// The colour index of `player` among `players` (any order), or -1 when the player is not among them.
// Players beyond the fifth share colours, earliest first.
int FighterColorIndex(const std::vector<PlayerRef>& players, PlayerRef player);

// The colour of a player of this engine's room; white for one the room does not know.
FighterColor FighterColorOf(Engine& engine, PlayerRef player);

}  // namespace bv
