/*
 * Polls for the release of Escape, then changes scene or quits.
 */
#include "frontend/back_keys.h"

namespace bv {

void Backandquit::Describe(Fields<Backandquit>& f) { f.Field("stringBack", &Backandquit::stringBack); }

void Backandquit::Update() {
  if (engine().input().GetKeyUp("Escape")) engine().LoadScene(stringBack);
}

void quit::Update() {
  // A quit already requested is not requested again.
  if (engine().input().GetKeyUp("Escape") && !engine().quitRequested()) engine().Quit();
}

}  // namespace bv
