// Registers the combat folder's behaviours: the skills' looks and their effects.
#pragma once

namespace bv {

class Engine;

void RegisterCombat(Engine& engine);

}  // namespace bv
