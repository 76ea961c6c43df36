// The system clipboard through SDL, for the desktop share sheet.
#pragma once

#include "platform/services/share.h"

namespace bv {

// Writes to the clipboard while SDL's video (the window) is up; false otherwise.
ClipboardWriter SdlClipboard();

}  // namespace bv
