/*
 * Switches two objects by munculed each frame. The reset routine only clears the flag; the next
 * Update then changes the look.
 */
#include "level/show_hide.h"

#include "platform/core/dump.h"

namespace bv {

void ShowHideHazard::Update() {
  if (muncul) muncul->SetActive(munculed);
  if (tdkmuncul) tdkmuncul->SetActive(!munculed);
}

void ShowHideHazard::Dump(DumpWriter& out) const { out.Set("munculed", munculed); }

void ShowHideHazard::StartReset() { StartRoutine(Reset(), "Reset"); }

Routine ShowHideHazard::Reset() {
  co_await WaitForSeconds{kResetDelay};
  munculed = false;
}

}  // namespace bv
