// Installs what a player sees and touches: rendering, the UI and the named input layer, with their
// systems in frame order (UI pointer events, then the input router; the OnGUI pass in LateFrame).
#pragma once

#include "platform/core/engine.h"

namespace bv {

void InstallPresentation(Engine& engine);

}  // namespace bv
