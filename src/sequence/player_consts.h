// The duel's fixed numbers: letters in a sequence, the four letters, players needed to start.
#pragma once

#include <array>

namespace bv::Assets::Scripts::Constants {

struct PlayerConsts {
  static constexpr int SEQUENCE_NUMBER = 5;
  static constexpr std::array<const char*, 4> SEQUENCE_STATES = {"A", "T", "G", "C"};
  static constexpr int PLAYER_NUMBER = 2;
};

}  // namespace bv::Assets::Scripts::Constants
