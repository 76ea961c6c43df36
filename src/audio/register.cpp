/*
 * Adds the audio behaviours to the engine's registry; AudioManager's Sound and Bgm entries are
 * plain structs and are not registered.
 */
#include "audio/register.h"

#include "audio/audio_effek.h"
#include "audio/audio_manager.h"
#include "audio/music_player.h"
#include "audio/sound_controller.h"
#include "platform/core/engine.h"

namespace bv {

void RegisterAudio(Engine& engine) {
  Registry& r = engine.registry();
  r.Register<AudioManager>();
  r.Register<AudioEffek>();
  r.Register<SoundController>();
  r.Register<MusicPlayer>();
  r.Register<MusicCue>();
}

}  // namespace bv
