// Registers the sound table and its helpers.
#pragma once

namespace bv {

class Engine;

void RegisterAudio(Engine& engine);

}  // namespace bv
