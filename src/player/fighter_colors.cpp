#include "player/fighter_colors.h"

#include <algorithm>

#include "platform/net/client.h"

namespace bv {

namespace {

Color Hex(uint32_t rgb) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1};
}

FighterColor Make(uint32_t body, uint32_t light, uint32_t dark) { return {Hex(body), Hex(light), Hex(dark)}; }

}  // namespace

const std::array<FighterColor, kFighterColors>& FighterPalette() {
  // Saturated mid tones: each stands out against the pale skies and the night ones, with the
  // figure's dark outline on the pale side and its own brightness on the dark side.
  static const std::array<FighterColor, kFighterColors> palette = {
      Make(0x3f8cff, 0xc4dcff, 0x163a80),  // blue
      Make(0xff4f6d, 0xffd2dc, 0x80182e),  // red
      Make(0x2fd05a, 0xc8f7d4, 0x11602a),  // green
      Make(0xffc21a, 0xfff0b8, 0x805a00),  // yellow
      Make(0xd05cff, 0xf0d4ff, 0x5a1880),  // violet
  };
  return palette;
}

int FighterColorIndex(const std::vector<PlayerRef>& players, PlayerRef player) {
  std::vector<PlayerRef> order = players;
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  std::array<bool, kFighterColors> taken{};
  int used = 0;
  for (PlayerRef p : order) {
    if (!p) continue;
    if (used == kFighterColors) {
      taken.fill(false);
      used = 0;
    }
    int c = ((p.actor - 1) % kFighterColors + kFighterColors) % kFighterColors;
    while (taken[static_cast<size_t>(c)]) c = (c + 1) % kFighterColors;
    taken[static_cast<size_t>(c)] = true;
    ++used;
    if (p == player) return c;
  }
  return -1;
}

FighterColor FighterColorOf(Engine& engine, PlayerRef player) {
  int i = FighterColorIndex(NetworkClient::Of(engine).playerList(), player);
  if (i < 0) return {{0.96f, 0.96f, 0.96f, 1}, {1, 1, 1, 1}, {0.3f, 0.3f, 0.35f, 1}};
  return FighterPalette()[static_cast<size_t>(i)];
}

}  // namespace bv
