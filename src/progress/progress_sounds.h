// The sounds the progress behaviours ask for ("collect", "cring", "wus", "click2"), by name. The
// sound table lives in a folder beside this one, so whoever sets the engine up installs the player.
#pragma once

#include <functional>
#include <string_view>

#include "platform/core/engine.h"

namespace bv {

struct ProgressSounds {
  std::function<void(std::string_view)> play;  // unset: silent
  static void Install(Engine& engine, std::function<void(std::string_view)> play) {
    engine.Statics<ProgressSounds>().play = std::move(play);
  }
};

inline void PlayProgressSound(Engine& engine, std::string_view name) {
  if (auto& play = engine.Statics<ProgressSounds>().play) play(name);
}

}  // namespace bv
