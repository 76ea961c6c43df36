/*
 * Keeps the screen's state in the current engine's statics, so an engine must be current for each
 * of these calls.
 */
#include "platform/render/screen.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace bv {

namespace {
ScreenState& State() { return Engine::Current().Statics<ScreenState>(); }
}  // namespace

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }
bool Screen::fullScreen() { return State().fullScreen; }
void Screen::SetFullScreen(bool on) { State().fullScreen = on; }
bool Screen::systemBarsShown() { return State().systemBarsShown; }
void Screen::ShowSystemBars(bool on) { State().systemBarsShown = on; }
void Screen::SetSize(int width, int height) {
  // A size of zero or less becomes 1, which keeps divisions by it defined.
  State().width = std::max(1, width);
  State().height = std::max(1, height);
}

}  // namespace bv
