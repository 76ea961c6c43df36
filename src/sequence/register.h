// The sequence duel's behaviours, by type name.
#pragma once

namespace bv {
class Engine;
void RegisterSequence(Engine& engine);
}  // namespace bv
