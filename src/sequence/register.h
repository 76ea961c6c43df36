// The sequence duel's behaviours, by type name.
#pragma once

namespace bv {
class Registry;
void RegisterSequence(Registry& registry);
}  // namespace bv
