// Registers the progress folder's behaviours: the record, pick-ups, skill bar and settings panels.
#pragma once

namespace bv {

class Engine;

void RegisterProgress(Engine& engine);

}  // namespace bv
