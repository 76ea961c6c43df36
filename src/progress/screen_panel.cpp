/*
 * Binds the panel's methods by name so that buttons can call them.
 */
#include "progress/screen_panel.h"

namespace bv {

void ScreenPanel::Describe(Fields<ScreenPanel>& f) {
  f.Method("Open", &ScreenPanel::Open)
      .Method("Close", &ScreenPanel::Close)
      .Method("Toggle", &ScreenPanel::Toggle);
}

}  // namespace bv
