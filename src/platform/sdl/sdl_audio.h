// Sound on the SDL2 audio device: the mixer's output, pulled by SDL's audio thread. The clips are
// synthesised from data/audio/clips.json and the music tracks of data/audio/music.json are set up
// when the backend is installed.
#pragma once

#include <string>

#include "platform/audio/mixer_audio.h"

namespace bv {

class SdlAudio : public MixerAudio {
 public:
  explicit SdlAudio(Engine& engine, int rate = 44100);
  ~SdlAudio() override;

  // Opens the default output device; returns an error text, or "" when sound is on.
  std::string Open();
  bool open() const { return device_ != 0; }

 protected:
  void Lock() const override;
  void Unlock() const override;
  bool devicePulls() const override { return device_ != 0; }

 private:
  static void Callback(void* self, unsigned char* stream, int len);
  unsigned device_ = 0;
  int channels_ = 2;
  bool started_ = false;
};

// Installs the engine's audio backend before anything plays: the SDL device when one opens,
// otherwise the mixer without a device (logged). Returns the backend.
MixerAudio& InstallSdlAudio(Engine& engine);

}  // namespace bv
