/*
 * Entering the range starts the delayed Fire routine if the cannon is armed, and leaving it
 * re-arms. presence_ filters the contacts, and the hide and show side comes from ShowHideHazard.
 */
#include "level/cannon.h"

#include "audio/audio_manager.h"
#include "level/bullet.h"
#include "platform/core/dump.h"
#include "platform/core/log.h"

namespace bv {

void cannon::Describe(Fields<cannon>& f) {
  DescribeLook(f);
  f.Field("peluru", &cannon::peluru)
      .Field("peluruletak", &cannon::peluruletak)
      .Field("telahtiba", &cannon::telahtiba);
}

void cannon::Start() {
  munculed = false;
  telahtiba = true;
}

void cannon::OnTriggerEnter2D(Collider2D& other) {
  if (!presence_.Enter(other)) return;
  munculed = true;
  if (!telahtiba) return;
  StartRoutine(Fire(), "Fire");
  // Disarming at entry, before the delay has passed, keeps a further entry from starting a second
  // shot.
  telahtiba = false;
}

void cannon::OnTriggerExit2D(Collider2D& other) {
  if (!presence_.Exit(other)) return;
  StartReset();
  telahtiba = true;
}

Routine cannon::Fire() {
  co_await WaitForSeconds{kFireDelay};
  telahtiba = false;
  if (AudioManager* audio = AudioManager::instance()) audio->PlaySound("kurogane");
  if (peluru.empty()) co_return;
  // Without a muzzle the ball starts at the cannon itself.
  Vec3 at = peluruletak ? peluruletak->position() : transform().position();
  GameObject* ball = engine().Instantiate(peluru, at, 0);
  if (!ball) co_return;
  // The scale serves as direction and also multiplies the ball's speed and width: -1 fires left at
  // normal speed, -2 at double.
  if (BulletCannon* b = ball->GetComponent<BulletCannon>())
    b->Initialize(transform().localScale().x);
  else
    LogError("cannon " + gameObject().Path() + ": ball '" + peluru.name + "' has no BulletCannon");
}

void cannon::Dump(DumpWriter& out) const {
  ShowHideHazard::Dump(out);
  out.Set("telahtiba", telahtiba);
}

}  // namespace bv
