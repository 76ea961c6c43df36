#include "audio/sound_controller.h"

#include "platform/audio/audio.h"

namespace bv {

SoundController::Network& SoundController::network() { return Engine::Current().Statics<Network>(); }

void SoundController::Update() {
  Network& net = engine().Statics<Network>();
  if (net.isMine && !net.isMine(gameObject())) return;
  auto* source = GetComponent<AudioSource>();
  if (source && source->isPlaying()) return;
  if (net.destroyEverywhere)
    net.destroyEverywhere(gameObject());
  else
    engine().Destroy(&gameObject());
}

}  // namespace bv
