/*
 * Puts a random clip into one audio source and plays it; an empty list does nothing.
 */
#include "level/specialkentut.h"

namespace bv {

void specialkentut::bunyikankentut() {
  if (audioSources.empty() || !randomSound) return;
  int i = engine().random().Range(0, static_cast<int>(audioSources.size()));
  randomSound->clip = audioSources[static_cast<size_t>(i)];
  randomSound->Play();
}

}  // namespace bv
