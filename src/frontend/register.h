// Registers the front screens' behaviours: splash and home screens.
#pragma once

namespace bv {

class Engine;

void RegisterFrontend(Engine& engine);

}  // namespace bv
