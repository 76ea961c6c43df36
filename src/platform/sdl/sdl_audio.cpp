/*
 * Opens an SDL output device whose own thread pulls mixed sound through Callback. When that fails,
 * a plain mixer takes its place, and clips and music are loaded into whichever backend was chosen.
 * Lock and Unlock take the device lock, which keeps other threads out while a callback runs.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include "platform/audio/music_stream.h"
#include "platform/audio/synth.h"

namespace bv {

SdlAudio::SdlAudio(Engine& engine, int rate) : MixerAudio(engine, rate) {}

SdlAudio::~SdlAudio() {
  // The device closes first, since its callback uses this object.
  if (device_) SDL_CloseAudioDevice(device_);
  if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudio::Open() {
  if (device_) return "";
  // Stays set when opening the device fails, so another try does not start the subsystem twice.
  if (!started_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    started_ = true;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = mixer().outputRate();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  // SDL converts to whatever the device wants; the mixer keeps its own rate and layout.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) return SDL_GetError();
  channels_ = have.channels;
  // A new device starts paused; it is released only after channels_ is set, which the callback
  // reads.
  SDL_PauseAudioDevice(device_, 0);
  return "";
}

void SdlAudio::Callback(void* self, unsigned char* stream, int len) {
  auto* a = static_cast<SdlAudio*>(self);
  // Two float channels take 8 bytes a frame, so 8192 bytes are 1024 frames.
  int frames = len / static_cast<int>(sizeof(float) * a->channels_);
  // SDL holds the device lock while it calls back.
  a->mixer().Mix(reinterpret_cast<float*>(stream), frames, a->channels_);
}

void SdlAudio::Lock() const {
  if (device_) SDL_LockAudioDevice(device_);
}

void SdlAudio::Unlock() const {
  if (device_) SDL_UnlockAudioDevice(device_);
}

MixerAudio& InstallSdlAudio(Engine& engine) {
  if (auto* m = engine.GetSystem<MixerAudio>()) return *m;
  auto sdl = std::make_unique<SdlAudio>(engine);
  std::string err = sdl->Open();
  MixerAudio* backend = nullptr;
  if (err.empty()) {
    backend = &engine.AddSystem(std::move(sdl));
  } else {
    engine.log().Write(LogLevel::Warning, "Audio: no sound device (" + err + "); playing silently");
    sdl.reset();
    backend = &engine.AddSystem(std::make_unique<MixerAudio>(engine));
  }
  LoadSynthClips(engine, *backend);
  LoadMusicTracks(engine, *backend);
  return *backend;
}

}  // namespace bv
