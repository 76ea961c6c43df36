// Registers the progress record's behaviour.
#pragma once

namespace bv {

class Engine;

void RegisterProgress(Engine& engine);

}  // namespace bv
