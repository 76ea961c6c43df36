/*
 * Hands text to SDL's clipboard and reports success; the writer keeps no state.
 */
#include "platform/sdl/sdl_clipboard.h"

#include <SDL.h>

namespace bv {

ClipboardWriter SdlClipboard() {
  return [](const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
  };
}

}  // namespace bv
