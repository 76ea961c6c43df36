/*
 * Turns the local fighter's entry and exit into the munculed flag, which the base class shows as a
 * look. Entry acts once however many colliders come in, and the last exit starts the delayed
 * reset.
 */
#include "level/ranjau.h"

#include "audio/audio_manager.h"
#include "platform/anim/animator.h"

namespace bv {

void ranjau::Describe(Fields<ranjau>& f) {
  DescribeLook(f);
  f.Field("tipepalu", &ranjau::tipepalu)
      .Field("tipesken", &ranjau::tipesken)
      .Field("isiranjau", &ranjau::isiranjau);
}

void ranjau::Start() {
  munculed = false;
  animataw = GetComponent<Animator>();
}

void ranjau::OnTriggerEnter2D(Collider2D& other) {
  if (!presence_.Enter(other)) return;
  munculed = true;
  if (animataw && !isiranjau.empty()) animataw->SetTrigger(isiranjau);
  AudioManager* audio = AudioManager::instance();
  // Look and animation are already set, so a missing audio manager costs only the sound.
  if (!audio) return;
  if (tipepalu) audio->PlaySound("palu");
  if (tipesken) audio->PlaySound("sken");
}

void ranjau::OnTriggerExit2D(Collider2D& other) {
  if (presence_.Exit(other)) StartReset();
}

void ubahbox::OnTriggerEnter2D(Collider2D& other) {
  if (presence_.Enter(other)) munculed = true;
}

void ubahbox::OnTriggerExit2D(Collider2D& other) {
  if (presence_.Exit(other)) StartReset();
}

}  // namespace bv
