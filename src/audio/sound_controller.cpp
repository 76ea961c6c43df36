#include "audio/sound_controller.h"

#include "platform/audio/audio.h"
#include "platform/net/client.h"
#include "platform/net/view.h"

namespace bv {

void SoundController::Update() {
  auto* view = GetComponent<NetworkView>();
  if (view && !view->isMine()) return;
  auto* source = GetComponent<AudioSource>();
  if (source && source->isPlaying()) return;
  // A copy made without the network (a local effect) is simply removed here.
  if (view)
    NetworkClient::Of(engine()).Destroy(gameObject());
  else
    engine().Destroy(&gameObject());
}

}  // namespace bv
