// The online-counter page: a GET of "bingung/stickman.php" on the game's web host (a service
// setting). The reply is not read, and an error ends the request silently.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace bv {

std::string OnlinePageUrl(Engine& engine);

// Sends the request and waits frame by frame until it is done or has failed.
Routine GetOnlinePage(Behaviour& owner);

}  // namespace bv
